#!/usr/bin/env bash
# CPU used and wakeups while a program of the emulated PC waits for a key in a real terminal
# (tmux): a blocking BIOS read, a DOS-style polling loop, then the reader on the magazine's
# contents page.
# Usage: bench/pc/idle_cpu.sh [seconds per phase]   (build first: cmake --build build)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}
bin=$PWD/build/bin
[ -x "$bin/pc_idle_wait" ] || { echo "build $bin/pc_idle_wait first" >&2; exit 1; }
socket=idle-cpu-$$
t() { tmux -L "$socket" -f /dev/null "$@"; }
trap 't kill-server 2>/dev/null || true' EXIT
hz=$(getconf CLK_TCK)
pid=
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
# The program runs as the pane's own process (exec), so its pid is the pane's.
start() {
  t new-session -d -s idle -x 80 -y 25 "env TERM=xterm-256color LANG=C.UTF-8 bash -c 'exec $*'"
  sleep 0.5
  pid=$(t list-panes -t idle -F '#{pane_pid}')
}
start "$bin/pc_idle_wait"
measure "blocking read:"
t send-keys -t idle a
sleep 0.3
measure "polling loop:"
t send-keys -t idle b
if [ -x "$bin/volumina" ]; then
  sleep 0.3
  start "$bin/volumina"
  t send-keys -t idle Space  # the introduction, cut short: the contents page waits for a key
  sleep 1.5
  t capture-pane -p -t idle | grep -qF "Sommaire" || { echo "the reader did not reach its contents" >&2; exit 1; }
  measure "reader, contents page:"
fi
