#!/usr/bin/env bash
# Makes the README's screenshots from the current build with the headless display:
# docs/screenshots/*.png. Usage: tools/screenshots.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build}/bin" && pwd)
out=docs/screenshots
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shoot() {  # program, events file, [arguments...]
  local program=$1 events=$2
  shift 2
  (cd "$work" && PATH="$bin:$PATH" PC_DISPLAY=headless PC_EVENTS="$events" "$bin/$program" "$@" \
    >/dev/null 2>&1) || true
}

# The reader: the introduction, the contents, an article, the keyword index, the help.
cat >"$work/reader.events" <<EVENTS
wait 40
snap $PWD/$out/introduction.png
wait 200
key Space
wait 10
snap $PWD/$out/sommaire.png
key Enter
wait 10
key PgDn
wait 2
snap $PWD/$out/article.png
key Ctrl-PgDn
wait 5
key Down
key Down
key Down
wait 2
snap $PWD/$out/index.png
key Esc
wait 2
key F1
wait 5
snap $PWD/$out/aide.png
EVENTS
shoot volumina "$work/reader.events"

# The colour wheel after a walk with the mouse (each movement is looked at twice).
cat >"$work/tintorix.events" <<EVENTS
mouse 90 240
mouse 120 200
mouse 120 200
mouse 200 140
mouse 200 140
mouse 200 140 right
mouse 160 330 left
mouse 160 330
mouse 215 300
mouse 215 300
snap $work/tintorix.png
EVENTS
shoot tintorix "$work/tintorix.events" nuance pas sort 1 5
# Snapshots keep the mode's 360 x 480; the README shows it at the monitor's 4:3, as on the PC.
python3 tools/monitor_shape.py "$work/tintorix.png" "$out/tintorix.png"
ls "$out"
