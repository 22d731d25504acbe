#!/usr/bin/env bash
# Tintorix on a terminal that draws sixel images (played by sixel_terminal.py on a
# pseudo-terminal): the picture as one image at 4:3 with the headless snapshot's colours, only
# changed cells sent again, nothing while idle, both buttons end it.
source "$(dirname "$0")/lib.sh"
need tintorix
printf 'mouse 90 240\n' >"$WORK/start.events"
(cd "$WORK" && PC_DISPLAY=headless PC_EVENTS=start.events PC_SNAPSHOT=start.png \
  "$BIN/tintorix" nuance pas sort 1 5 >/dev/null 2>&1) || true
[ -s "$WORK/start.png" ] || fail "no headless snapshot"
python3 "$(dirname "$0")/sixel_terminal.py" "$BIN/tintorix" "$WORK/start.png" || fail "on the sixel terminal"
echo "ok"
