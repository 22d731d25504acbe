#!/usr/bin/env bash
# Tintorix from the magazine in a terminal without a window system: its picture in half blocks
# at the monitor's 4:3, cell by cell the headless snapshot scaled down; the mouse moves the
# pointer (the swatch takes the colour under it), S switches the disc, the red lamp steps the
# disc's colours, both buttons end the program and the reader comes back; in a 120 x 40 terminal
# the reader's screen and the picture are centred and clicks still land where they should.
source "$(dirname "$0")/lib.sh"
need volumina tintorix
cells="python3 $(dirname "$0")/pane_cells.py"
start_shell

settle() {
  wait_for "$1"
  sleep 0.6
}
# What is done to Tintorix in the terminal is written down as headless events too, at the pixels
# the cells map to, so that the headless host can draw the picture the terminal should show.
record() { printf '%s\n' "$*" >>"$WORK/session.events"; }
size="80 25"  # the terminal's columns and rows
at() { $cells pixel $size "$1" "$2" 360 480; }
click_at() {  # column row
  literal $'\e'"[<0;$1;$2M"
  sleep 0.1
  literal $'\e'"[<0;$1;$2m"
  record "mouse $(at "$1" "$2") left"
  record "mouse $(at "$1" "$2")"
}
move_to() {  # column row: the pointer moves there, no button held
  literal $'\e'"[<35;$1;$2M"
  sleep 0.4
  record "mouse $(at "$1" "$2")"
}
key_s() {  # noticed at the next movement
  literal s
  record "key s"
}
# The headless picture after the recorded session, in $WORK/$1.png.
# The last position once more, a little later: headless ends at the first poll that finds no
# event, so the last move is given time to be drawn in full.
headless_after() {
  cp "$WORK/session.events" "$WORK/$1.events"
  printf 'wait 2\n%s\n' "$(grep '^mouse' "$WORK/session.events" | tail -n 1 | cut -d' ' -f1-3)" \
    >>"$WORK/$1.events"
  (cd "$WORK" && PC_DISPLAY=headless PC_EVENTS="$1.events" PC_SNAPSHOT="$1.png" \
    "$BIN/tintorix" nuance pas sort 1 5 >/dev/null 2>&1) || true
  [ -s "$WORK/$1.png" ] || fail "no headless snapshot $1"
}
capture() { t capture-pane -p -e -N -t main >"$WORK/pane.txt"; }
# The picture at 80 x 25: 67 columns from column 7, 25 rows; a cell is 5.4 x 19.2 pixels.
expect_colour() {  # what column row r g b
  capture
  $cells is "$WORK/pane.txt" "$2" "$3" "$4" "$5" "$6" || fail "$1"
}
swatch="57 2"        # the large swatch (x 270, y 20): the colour under the pointer
disc_centre="30 12"  # the disc's middle (x 126, y 220)

both_buttons() {  # column row
  literal $'\e'"[<0;$1;$2M"
  literal $'\e'"[<2;$1;$2M"
  sleep 0.2
  literal $'\e'"[<3;$1;$2m"
}
wait_for_picture() {
  for i in $(seq 1 100); do
    [ "$(screen | grep -o '▀' | wc -l)" -gt 500 ] && break
    sleep 0.1
  done
  sleep 0.5
}

run "volumina; echo \"[exit \$?]\""
wait_for "le magazine sur disquette"
keys Space
settle "LES DOSSIERS"
click_at 10 11
settle "═La roue des couleurs═"
keys End
settle "[Lancer Tintorix]"
click_at 14 20
settle "Appuyez sur une touche pour commencer."
keys Space
wait_for_picture
capture
# From here on what is done to Tintorix is recorded; the start-up picture as headless draws it.
echo "mouse 90 240" >"$WORK/session.events"
headless_after start
$cells compare "$WORK/start.png" "$WORK/pane.txt" 80 25 || fail "the picture is not the headless one"

# Idle, the program writes nothing; a move of the pointer sends again only what changed (the
# pointer, the values, the bars), a small part of the whole picture.
t pipe-pane -t main "cat >>'$WORK/out.bin'"
sleep 1.5
[ ! -s "$WORK/out.bin" ] || fail "$(wc -c <"$WORK/out.bin") bytes written while nothing changed"
literal $'\e[<35;40;14M'
sleep 0.6
t pipe-pane -t main
record "mouse $(at 40 14)"
moved=$(wc -c <"$WORK/out.bin")
whole=$(wc -c <"$WORK/pane.txt")
echo "a move: $moved bytes; the whole picture: $whole"
[ "$moved" -gt 0 ] && [ "$moved" -lt $((whole / 3)) ] || fail "a move sent $moved bytes (the picture is $whole)"

move_to 48 17  # the red rim at 30 degrees (x 223, y 316)
expect_colour "the swatch did not turn red under the pointer" $swatch 255 0 0
move_to $disc_centre
expect_colour "the swatch is not white at the disc's centre" $swatch 255 255 255
expect_colour "the disc's centre is not white" $disc_centre 255 255 255

key_s
move_to 31 12
expect_colour "S did not give the black-centred disc" $disc_centre 0 0 0
key_s
move_to $disc_centre
expect_colour "S again did not give the white-centred disc" $disc_centre 255 255 255

# The red lamp (x 266, y 451), twice: each press samples the disc again with the red offset as it
# was, then steps it; the picture is then the headless one after the same session.
click_at 56 24
sleep 0.3
click_at 56 24
sleep 0.3
move_to 31 12
sleep 0.3
capture
headless_after lamp
$cells compare "$WORK/lamp.png" "$WORK/pane.txt" 80 25 || fail "the red lamp did not step the disc as headless"

# Both buttons: the end, and the reader's launcher again.
both_buttons 30 12
settle "Tintorix a rendu la main."
keys Space
settle "[Lancer Tintorix]"

# A larger terminal, 120 x 40: the reader's screen in the middle (from column 21, row 8), a click
# on the centred button still starts Tintorix, whose picture fills the middle at 4:3.
t resize-window -t main -x 120 -y 40
sleep 0.6
screen | sed -n 8p | grep -q '^                    [ ]VOLUMINA' || fail "the reader is not centred at 120 x 40"
click_at 34 27
settle "Appuyez sur une touche pour commencer."
keys Space
wait_for_picture
capture
$cells compare "$WORK/start.png" "$WORK/pane.txt" 120 40 || fail "the picture at 120 x 40 is not the headless one"
# The red lamp, under column 85, row 38 here: the disc steps as headless after the same clicks.
size="120 40"
echo "mouse 90 240" >"$WORK/session.events"
click_at 85 38
sleep 0.3
move_to 46 19
sleep 0.3
capture
headless_after lamp120
$cells compare "$WORK/lamp120.png" "$WORK/pane.txt" 120 40 || fail "the red lamp at 120 x 40 did not step the disc"
both_buttons 50 20
settle "Tintorix a rendu la main."
keys Space
settle "[Lancer Tintorix]"
keys M-x
wait_for "Voulez-vous quitter ?"
literal o
wait_for "[exit 0]"
terminal_is_sane

# A terminal without colours cannot show the picture: Tintorix ends as when the mode cannot be
# set (an empty line, status 0), and one line on stderr says why.
run "clear; TERM=vt100 tintorix x 2>err.txt; echo \"[exit \$?]\""
wait_for "[exit 0]"
[ "$(wc -l <"$WORK/err.txt")" -eq 1 ] && grep -q "TERM=vt100) has no colours" "$WORK/err.txt" ||
  fail "no one-line reason on stderr: $(cat "$WORK/err.txt")"
terminal_is_sane
echo "ok"
