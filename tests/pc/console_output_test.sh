#!/usr/bin/env bash
# The console programs on a full disk: standard output on /dev/full loses everything, so each
# says so on standard error, naming itself, and ends with a failure; on /dev/null all is well.
#   console_output_test.sh PROGRAM...
set -u
[ -w /dev/full ] || { echo "skipped: no /dev/full"; exit 77; }
status=0
for program in "$@"; do
  name=$(basename "$program")
  err=$(PC_FPU=native "$program" </dev/null 2>&1 >/dev/full)
  code=$?
  if [ "$code" -eq 0 ]; then
    echo "FAIL: $name ended with 0 on a full disk"
    status=1
  fi
  case "$err" in
    "$name: write error on standard output"*) ;;
    *)
      echo "FAIL: $name said: $err"
      status=1
      ;;
  esac
  if ! PC_FPU=native "$program" </dev/null >/dev/null 2>&1; then
    echo "FAIL: $name fails with its output going to /dev/null"
    status=1
  fi
done
exit "$status"
