#!/usr/bin/env bash
# Builds what is missing and opens the sample issue in this terminal.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/tools/setup.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)" >/dev/null
export PATH="$here/build/bin:$PATH"
if [ -x "$here/build/bin/volumina" ]; then
  exec "$here/build/bin/volumina" "$@"
fi
exec "$here/build/bin/pc-testcard" "$@"
