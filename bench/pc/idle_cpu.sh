#!/usr/bin/env bash
# CPU used by a program of the emulated PC while it waits for a key in a real terminal (tmux),
# first in a blocking BIOS read, then in a DOS-style polling loop: CPU seconds and wakeups.
# Usage: bench/pc/idle_cpu.sh [seconds per phase]   (build first: cmake --build build)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}
bin=build/bin/pc_idle_wait
[ -x "$bin" ] || { echo "build $bin first" >&2; exit 1; }
session=idle-cpu-$$
tmux new-session -d -s "$session" -x 80 -y 25 "$bin"
trap 'tmux kill-session -t "$session" 2>/dev/null || true' EXIT
sleep 0.5
pid=$(pgrep -n -f "$bin")
hz=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# Wakeups: the times the process went to sleep and was woken (voluntary context switches).
wakeups() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
measure() {
  local before after woken_before woken_after
  before=$(cpu)
  woken_before=$(wakeups)
  sleep "$seconds"
  after=$(cpu)
  woken_after=$(wakeups)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v what="$1" \
    -v w=$((woken_after - woken_before)) \
    'BEGIN { printf "%-22s %.3f s of CPU in %d s (%.2f%%), %d wakeups\n", what, t / hz, s, 100 * t / hz / s, w }'
}
measure "blocking read:"
tmux send-keys -t "$session" a
sleep 0.3
measure "polling loop:"
tmux send-keys -t "$session" b
