#!/usr/bin/env bash
# CPU used by a program of the emulated PC while it waits for a key in a real terminal (tmux),
# first in a blocking BIOS read, then in a DOS-style polling loop.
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
measure() {
  local before after
  before=$(cpu)
  sleep "$seconds"
  after=$(cpu)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v what="$1" \
    'BEGIN { printf "%-22s %.3f s of CPU in %d s (%.2f%%)\n", what, t / hz, s, 100 * t / hz / s }'
}
measure "blocking read:"
tmux send-keys -t "$session" a
sleep 0.3
measure "polling loop:"
tmux send-keys -t "$session" b
