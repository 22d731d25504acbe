#!/usr/bin/env bash
# Builds everything and runs every test: the layout check, the normal build, the sanitizer build,
# short fuzz runs. A warning in the project's own code fails its build; a layout difference fails
# the whole run at the end, after the builds and tests have had their say.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh

jobs=${JOBS:-$(nproc)}  # JOBS=n: a machine shared with other work
fuzz_seconds=${FUZZ_SECONDS:-20}

echo "== layout (tools/format.sh)"
layout_ok=true
tools/format.sh || layout_ok=false

# Warnings are errors in the project's code; the system headers are included as such and say
# nothing.
werror=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON

# build/ is also ./run.sh's: one of them at a time builds and uses it.
mkdir -p build
exec 9>build/.lock
if ! flock -n 9; then
  echo "test.sh: ./run.sh is building in build/ — waiting for it to finish..." >&2
  flock 9
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $werror >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
exec 9>&-

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOLUMINA_SANITIZE=ON -DVOLUMINA_BENCH=OFF \
  $werror >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Fuzz targets: every fuzz_* program, a short run each, from its seed corpus when it has one.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLUMINA_FUZZ=ON \
  -DVOLUMINA_TESTS=OFF -DVOLUMINA_BENCH=OFF $werror \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# Only the fuzz targets (and what they link) are built here.
fuzz_targets=$(ninja -C build-fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p' | sort -u)
[ -z "$fuzz_targets" ] || cmake --build build-fuzz -j "$jobs" --target $fuzz_targets
shopt -s nullglob
for fuzzer in build-fuzz/bin/fuzz_*; do
  name=$(basename "$fuzzer")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [ -d "tests/fuzz/$name" ] && seeds=("tests/fuzz/$name")
  echo "== $name (${fuzz_seconds}s)"
  # What a target finds is written into the build folder, not the source tree.
  mkdir -p "build-fuzz/crashes/$name"
  "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=0 \
    -artifact_prefix="build-fuzz/crashes/$name/" "$corpus" "${seeds[@]}" >"build-fuzz/$name.log" 2>&1 \
    || { tail -n 60 "build-fuzz/$name.log"; echo "fuzz target $name failed (its input: build-fuzz/crashes/$name/)" >&2; exit 1; }
done
if ! $layout_ok; then
  echo "the tests passed, but files differ from .clang-format (see the layout step above)" >&2
  exit 1
fi
echo "all tests passed"
