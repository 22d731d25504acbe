# Helpers for the end-to-end tests: a private tmux server, one 80x25 window running a shell.
set -euo pipefail
: "${BIN:?BIN must name the bin folder of the build}"
BIN=$(cd "$BIN" && pwd)
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color
SOCKET="e2e-$$-$RANDOM"
WORK=$(mktemp -d)
t() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
  t kill-server 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

need() {  # skips the test when a program is not built
  for p in "$@"; do [ -x "$BIN/$p" ] || { echo "skipped: $BIN/$p is not built"; exit 77; }; done
}

# A shell in an 80x25 terminal; `run` types a command line into it.
start_shell() {
  t new-session -d -s main -x 80 -y 25 "env -i PATH=$BIN:/usr/bin:/bin HOME=$WORK TERM=$TERM LANG=$LANG bash --norc --noprofile"
  t set-option -t main status off >/dev/null
  sleep 0.2
  run "PS1='$ '; cd $WORK; clear"
  sleep 0.2
}
run() { t send-keys -t main -l "$*"; t send-keys -t main Enter; }
keys() { t send-keys -t main "$@"; }
literal() { t send-keys -t main -l "$@"; }
screen() { t capture-pane -p -t main; }
screen_colours() { t capture-pane -p -e -t main; }
# A mouse click (press, release) on a 1-based column and row, as an xterm reports it.
click() { literal $'\e'"[<0;$1;$2M"; literal $'\e'"[<0;$1;$2m"; }
right_click() { literal $'\e'"[<2;$1;$2M"; literal $'\e'"[<2;$1;$2m"; }

fail() {
  echo "FAIL: $*" >&2
  echo "----- screen -----" >&2
  screen >&2 || true
  exit 1
}

# Waits until the screen shows TEXT (a fixed string), at most 10 s.
wait_for() {
  local text=$1 i
  for i in $(seq 1 100); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "the screen never showed: $text"
}
expect_line() {  # row (1-based) holds TEXT
  local row=$1 text=$2
  screen | sed -n "${row}p" | grep -qF -- "$text" || fail "row $row does not hold: $text"
}
# Runs a command line and waits for its exit status; the status is echoed as "[exit N]".
expect_exit() {
  local status=$1
  wait_for "[exit $status]"
}
terminal_is_sane() {
  run "stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo '[stty]'"
  wait_for "[stty]"
  screen | grep -qE '^icanon echo \[stty\]|icanon echo  ?\[stty\]' || fail "the terminal was not restored (echo, canonical mode)"
}
