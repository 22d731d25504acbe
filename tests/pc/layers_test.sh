#!/usr/bin/env bash
# The PC library calls no display library: no symbol its objects need is one that curses, SDL2
# or libpng defines. (The hosts and the modules are the only users of those.)
#   layers_test.sh LIBPC.a DISPLAY_LIBRARY.so...
set -euo pipefail
archive=$1
shift
needed=$(nm -u --format=posix "$archive" | awk '{print $1}' | sort -u)
[ -n "$needed" ] || { echo "no undefined symbols read from $archive" >&2; exit 1; }
# A development .so may be a linker script, INPUT(libncursesw.so.6 -ltinfo): its first file.
real_library() {
  if [ "$(head -c 4 "$1")" = $'\x7fELF' ]; then
    echo "$1"
  else
    echo "$(dirname "$1")/$(sed -n 's/.*INPUT( *\([^ )]*\).*/\1/p' "$1" | head -n 1)"
  fi
}
status=0
for library in "$@"; do
  library=$(real_library "$library")
  defined=$(nm -D --defined-only --format=posix "$library" | awk '{print $1}' | sed 's/@.*//' | sort -u)
  [ -n "$defined" ] || { echo "no symbols read from $library" >&2; exit 1; }
  calls=$(comm -12 <(echo "$needed") <(echo "$defined"))
  if [ -n "$calls" ]; then
    echo "$archive calls $(basename "$library"): $(echo $calls)" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "$(basename "$archive") calls none of: $(for l in "$@"; do basename "$l"; done | tr '\n' ' ')"
exit $status
