#!/usr/bin/env bash
# A long fuzz campaign: every fuzz target (or those named), SECONDS each (default 1800), at most
# FUZZ_PARALLEL (default 6) running at once, the next one starting as soon as one is done.
#   tools/fuzz.sh [SECONDS] [TARGET...]
# Corpora grow under build-fuzz/corpus/<target>/, starting from the seeds in tests/fuzz/<target>/.
# A crash, a hang or a memory blow-up is saved under build-fuzz/crashes/<target>/ next to a
# .sh file holding the command that reproduces it; the campaign goes on after it. A finding worth
# keeping goes into tests/fuzz/<target>/ once fixed, so that every later run replays it.
# FUZZ_BUILD names another build directory than build-fuzz, so that a campaign can go on while
# build-fuzz is rebuilt.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-1800}
shift || true
jobs=${FUZZ_JOBS:-8}
parallel=${FUZZ_PARALLEL:-6}
out=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")

cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLUMINA_FUZZ=ON \
  -DVOLUMINA_TESTS=OFF -DVOLUMINA_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
all_targets=$(ninja -C "$out" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p' | sort -u)
targets=${*:-$all_targets}
# shellcheck disable=SC2086
cmake --build "$out" -j "$jobs" --target $targets

status=0
running=0
for name in $targets; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  corpus=$out/corpus/$name
  crashes=$out/crashes/$name
  mkdir -p "$corpus" "$crashes"
  seeds=()
  [ -d "tests/fuzz/$name" ] && seeds=("tests/fuzz/$name")
  echo "== $name: ${seconds}s, log in $out/$name.campaign.log"
  # One worker each, restarted after a finding so the campaign keeps going. The watchdog ends a
  # worker that outlives its time by far (libFuzzer can deadlock reporting a timeout).
  timeout --kill-after=30 $((seconds + 300)) nice -n 10 "$out/bin/$name" -fork=1 \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -timeout=25 -rss_limit_mb=2560 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$corpus" "${seeds[@]}" >"$out/$name.campaign.log" 2>&1 &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done

found=0
for name in $targets; do
  log=$out/$name.campaign.log
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  executions=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")
  coverage=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  findings=0
  for artifact in "$out"/crashes/"$name"/*; do
    case "$artifact" in *.sh | */\*) continue ;; esac
    findings=$((findings + 1))
    printf '#!/bin/sh\n# Reproduces %s\nexec %s/bin/%s %s\n' \
      "$(basename "$artifact")" "$out" "$name" "$artifact" >"$artifact.sh"
    chmod +x "$artifact.sh"
  done
  found=$((found + findings))
  printf '%-24s executions %-12s coverage %-6s findings %s\n' \
    "$name" "${executions:-?}" "${coverage:-?}" "$findings"
done
[ "$found" -eq 0 ] || echo "findings are in $out/crashes/ (each with its .sh to reproduce)"
[ "$status" -eq 0 ] && [ "$found" -eq 0 ]
