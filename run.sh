#!/usr/bin/env bash
# Builds what is missing (showing the build's progress) and opens the sample issue in this
# terminal. While ./test.sh builds or tests in build/, this waits for it and says so.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/tools/setup.sh"
mkdir -p "$here/build"
exec 9>"$here/build/.lock"
if ! flock -n 9; then
  echo "run.sh: ./test.sh is using build/ — waiting for it to finish..." >&2
  flock 9
fi
echo "run.sh: building the reader and the sample issue in build/ (the first time takes a few minutes)"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)"
exec 9>&-
export PATH="$here/build/bin:$PATH"
if [ -x "$here/build/bin/volumina" ]; then
  exec "$here/build/bin/volumina" "$@"
fi
exec "$here/build/bin/pc-testcard" "$@"
