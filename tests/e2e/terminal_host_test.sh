#!/usr/bin/env bash
# The terminal host's ways in and out: the closing screen left where it was drawn (the same cells
# as a headless run's, the cursor at the program's), Esc typed just before a function key, a job
# stopped and continued (the terminal given back, then taken back and repainted, a resize after
# it), and a crash that still gives the terminal back.
source "$(dirname "$0")/lib.sh"
need paginor volumina-reader volumina
"$BIN/paginor" bind "$SOURCE_DIR/tests/e2e/data/reader_session" --reader "$BIN/volumina-reader" \
  -o "$WORK/issue" >/dev/null

# The terminal's modes as tmux sees them: mouse reporting, alternate screen, cursor shown.
modes() { t display -p -t main 'mouse #{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag} alternate #{alternate_on} cursor #{cursor_flag}'; }
expect_modes() {
  local now
  now=$(modes)
  [ "$now" = "$1" ] || fail "terminal modes: $now, not $1"
}
pid_of() {  # the process named $1 under the pane's shell
  local pane i
  pane=$(t display -p -t main '#{pane_pid}')
  for i in $(seq 1 50); do
    pgrep -P "$pane" -x "$1" && return 0
    sleep 0.1
  done
  fail "no $1 process under the shell"
}
gone() {  # waits until process $1 has ended
  local i
  for i in $(seq 1 100); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "process $1 did not end"
}

# The shell's terminal modes: canonical and echoing again (the line typed shows the marker only
# split, so that the wait is for the output).
sane() {
  run "clear; stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo '[modes' 'shown]'"
  wait_for "[modes shown]"
  screen | grep -qE '^icanon echo \[modes shown\]' || fail "the terminal was not restored (echo, canonical mode)"
}

start_shell

# The closing screen: rows 1-25 as the headless run leaves them, the cursor on the program's.
printf 'wait 20\nkey Alt-x\nwait 5\nkey o\n' >"$WORK/quit.events"
status=0
PC_DISPLAY=headless PC_EVENTS="$WORK/quit.events" PC_SNAPSHOT="$WORK/closing.txt" "$WORK/issue" \
  2>/dev/null || status=$?
[ "$status" = 0 ] || fail "the headless run ended with $status"
run "./issue; sleep 30"
wait_for "Aide F1"
reader=$(pid_of issue)
sleep 0.5
keys M-x
wait_for "Voulez-vous quitter ?"
literal o
gone "$reader"
sleep 0.2
expected=$(head -n 25 "$WORK/closing.txt" | sed 's/ *$//')
shown=$(screen | sed 's/ *$//')
[ "$shown" = "$expected" ] || {
  diff <(echo "$expected") <(echo "$shown") >&2 || true
  fail "the closing screen is not the headless one, rows 1-25"
}
read -r _ x y _ < <(grep '^cursor ' "$WORK/closing.txt")
cursor=$(t display -p -t main '#{cursor_x} #{cursor_y}')
[ "$cursor" = "$((x - 1)) $((y - 1))" ] || fail "the cursor is at $cursor (from 0), not at the program's $x $y"
[ "$cursor" = "0 24" ] || fail "the reader's cursor is not on row 25, column 1: $cursor"
expect_modes "mouse 000 alternate 0 cursor 1"
keys C-c
sleep 0.2
sane

# Esc, then F8 in the same write: Esc closes the history list, F8 opens its chapter.
run "clear; volumina"
wait_for "Une touche ou un clic"
keys Space
wait_for "LES DOSSIERS"
sleep 0.6
keys C-PPage
wait_for "Historique"
sleep 0.3
literal $'\e\e[19~'
wait_for "NIGME DU MOIS"
keys Escape
sleep 0.3

# Stopped (kill -TSTP, as the shell's Ctrl-Z would): the shell gets a sane terminal, no mouse
# reporting, the normal screen; continued with fg: raw again, the mouse back, all 25 rows drawn.
reader=$(pid_of volumina)
kill -TSTP "$reader"
wait_for "Stopped"
# The shell goes on below the last row, as after a program's end: the screen is left as drawn.
expect_line 23 "Aide F1"
expect_line 24 "Stopped"
expect_modes "mouse 000 alternate 0 cursor 1"
sane
run "clear; fg"
wait_for "Aide F1"
wait_for "═Sommaire"
expect_modes "mouse 110 alternate 0 cursor 0"
expect_line 1 "VOLUMINA"
expect_line 13 "LES RUBRIQUES"
expect_line 24 "1/    21"
# A resize after the resume, below 80x25 and back: every row is drawn again.
t resize-window -t main -x 60 -y 20
sleep 0.5
t resize-window -t main -x 80 -y 25
sleep 0.5
wait_for "Aide F1"
expect_line 1 "VOLUMINA"
expect_line 8 "Le hasard en boîte"
expect_line 13 "LES RUBRIQUES"
expect_line 24 "1/    21"
# Stopped from outside (SIGSTOP: no chance to give the terminal back), the shell's lines written
# over the screen, then fg: the modes taken back and every row drawn again.
kill -STOP "$reader"
wait_for "Stopped"
run "fg"
wait_for "Aide F1"
sleep 0.5
screen | grep -qF "Stopped" && fail "the screen was not repainted after a continue"
expect_modes "mouse 110 alternate 0 cursor 0"
expect_line 1 "VOLUMINA"
expect_line 13 "LES RUBRIQUES"
keys M-x
wait_for "Voulez-vous quitter ?"
literal o
gone "$reader"
expect_modes "mouse 000 alternate 0 cursor 1"
sane

# A crash: the terminal is given back all the same (modes, mouse reporting, cursor shown).
for signal in SEGV:139 ABRT:134 TERM:143; do
  run "clear; volumina; echo \"[exit \$?]\""
  reader=$(pid_of volumina)
  wait_for "Une touche ou un clic"
  kill -"${signal%:*}" "$reader"
  gone "$reader"
  wait_for "[exit ${signal#*:}]"
  expect_modes "mouse 000 alternate 0 cursor 1"
  sane
done
echo ok
