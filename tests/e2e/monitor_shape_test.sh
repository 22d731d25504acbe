#!/usr/bin/env bash
# tools/monitor_shape.py, which makes the README's Tintorix: a 360 x 480 snapshot stretched to
# the monitor's 4:3 (720 x 540 by default, or the width asked for), every pixel the snapshot's
# pixel under its middle.
source "$(dirname "$0")/lib.sh"
: "${SOURCE_DIR:?SOURCE_DIR must name the source tree}"
need tintorix
printf 'mouse 90 240\nmouse 150 216\nmouse 150 216\n' >"$WORK/walk.events"
(cd "$WORK" && PC_DISPLAY=headless PC_EVENTS=walk.events PC_SNAPSHOT=shot.png \
  "$BIN/tintorix" nuance pas sort 1 5 >/dev/null 2>&1) || true
[ -s "$WORK/shot.png" ] || fail "no headless snapshot"
for width in "" 640 1440; do
  python3 "$SOURCE_DIR/tools/monitor_shape.py" "$WORK/shot.png" "$WORK/shaped.png" $width ||
    fail "monitor_shape.py failed for width '$width'"
  python3 -c "
import sys
sys.path.insert(0, '$(dirname "$0")')
from pane_cells import read_png
w, h, src = read_png('$WORK/shot.png')
ow, oh, out = read_png('$WORK/shaped.png')
want = int('${width:-720}')
assert (ow, oh) == (want, want * 3 // 4), (ow, oh)
bad = [(x, y) for y in range(0, oh, 7) for x in range(0, ow, 5)
       if out[y][x] != src[(2 * y + 1) * h // (2 * oh)][(2 * x + 1) * w // (2 * ow)]]
assert not bad, bad[:5]
" || fail "the stretched picture at width '${width:-720}' is not the snapshot's"
done
python3 "$SOURCE_DIR/tools/monitor_shape.py" "$WORK/walk.events" "$WORK/x.png" 2>/dev/null &&
  fail "a file that is no PNG was taken"
echo "ok"
