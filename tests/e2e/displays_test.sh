#!/usr/bin/env bash
# What each display loads: a terminal or headless run of volumina maps no SDL library (and few
# shared objects at all), a .png snapshot loads libpng through its module, PC_DISPLAY=window
# loads the window module and SDL2 and really runs in a window (SDL's display-less driver), and
# an installed volumina does the same from its own prefix, where no program links SDL2.
source "$(dirname "$0")/lib.sh"
: "${BUILD_DIR:?BUILD_DIR must name the build}"
need volumina
# Sanitizer run-times add objects of their own: the count is only held in plain builds.
sanitized=false
ldd "$BIN/volumina" | grep -q 'libasan\|libubsan' && sanitized=true
# Programs that carry the C++ runtime, curses and zlib in themselves map libc and its loader, and
# a .png snapshot adds its module with libpng, zlib and libm; a build on the shared runtime maps
# a few more.
max_objects=6
ldd "$BIN/volumina" | grep -q 'libstdc++' && max_objects=10

# The shared objects a process maps, one path a line.
mapped() { grep -o '/[^ ]*\.so[.0-9]*$' "/proc/$1/maps" | sort -u; }
# The objects a finished run loaded (LD_DEBUG=files wrote $1.PID), one name a line.
loaded() { sed -n 's/.*file=\([^ ]*\) *\[0\];.*/\1/p' "$1".* | sort -u; }

check_objects() {  # what, objects (one a line)
  local what=$1 objects=$2
  if grep -q 'SDL\|pc-window\|asound\|pulse' <<<"$objects"; then
    fail "$what maps a window or sound library: $(tr '\n' ' ' <<<"$objects")"
  fi
  local count
  count=$(wc -l <<<"$objects")
  echo "$what: $count shared objects"
  if ! $sanitized && [ "$count" -gt "$max_objects" ]; then
    fail "$what maps $count shared objects, more than $max_objects: $(tr '\n' ' ' <<<"$objects")"
  fi
}

# Waits until process $1 maps a file matching $2, at most 10 s.
wait_for_mapping() {
  local i
  for i in $(seq 1 100); do
    grep -q "$2" "/proc/$1/maps" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "process $1 never mapped $2"
}

# A terminal run, at 80x25 in tmux.
start_shell
run "volumina"
wait_for "╔══════"
pane=$(t display -p -t main '#{pane_pid}')
reader=$(pgrep -P "$pane" -x volumina) || fail "no volumina process under the shell"
check_objects "a terminal run" "$(mapped "$reader")"
kill -TERM "$reader"

# Headless runs, with a text and a picture snapshot.
for snapshot in screen.txt screen.png; do
  rm -f "$WORK"/ld.*
  status=0
  (cd "$WORK" && LD_DEBUG=files LD_DEBUG_OUTPUT="$WORK/ld" PC_DISPLAY=headless \
    PC_SNAPSHOT="$WORK/$snapshot" "$BIN/volumina" 2>/dev/null) || status=$?
  [ "$status" = 75 ] || fail "headless volumina ended with $status, not 75"
  [ -s "$WORK/$snapshot" ] || fail "no $snapshot written"
  objects=$(loaded "$WORK/ld")
  case $snapshot in
    *.png) grep -q 'pc-png.so' <<<"$objects" || fail "the .png snapshot loaded no pc-png module" ;;
    *) grep -q 'png' <<<"$objects" && fail "a .txt snapshot loaded libpng: $objects" ;;
  esac
  check_objects "a headless run with $snapshot" "$objects"
done

# A window on SDL's display-less driver: the module and SDL2 are loaded, and the window host
# runs the program (SDL turns SIGTERM into closing the window: exit status 0, the snapshot).
window_run() {  # program modules_folder snapshot
  SDL_VIDEODRIVER=dummy PC_DISPLAY=window PC_SNAPSHOT=$3 "$1" </dev/null >/dev/null 2>"$WORK/window.err" &
  local pid=$!
  wait_for_mapping "$pid" "$2/pc-window.so"
  wait_for_mapping "$pid" "libSDL2"
  sleep 0.5
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  [ "$status" = 0 ] || fail "$1 in a window ended with $status: $(cat "$WORK/window.err")"
  grep -q '^mode 3$' "$3" || fail "$1 in a window wrote no snapshot of its screen"
}
window_run "$BIN/volumina" "$BUILD_DIR/lib/volumina" "$WORK/window.txt"

# Installed: the program needs no SDL, audio or PNG library to start, and finds its modules.
cmake --install "$BUILD_DIR" --prefix "$WORK/prefix" >/dev/null
# Every installed program; the files ldd names (the kernel's vdso is none).
for program in "$WORK"/prefix/bin/*; do
  installed=$(ldd "$program")
  if grep -q 'SDL\|asound\|pulse\|png' <<<"$installed"; then
    fail "the installed $(basename "$program") links a window, sound or PNG library: $installed"
  fi
  check_objects "the installed $(basename "$program") (ldd)" \
    "$(grep -o '/[^ ]*\.so[.0-9]*' <<<"$installed" | sort -u)"
done
window_run "$WORK/prefix/bin/volumina" "$WORK/prefix/lib/volumina" "$WORK/installed.txt"
echo "all displays load what they should"
