#!/usr/bin/env bash
# The console programs on a full disk: standard output on /dev/full loses everything, so each
# says so on standard error, naming itself, and ends with a failure; on /dev/null all is well.
# And a bad value of any setting of the emulated PC stops each at once, before any output, with
# status 2 and a message naming the variable.
#   console_programs_test.sh PROGRAM...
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
  for bad in PC_DOS_VERSION=x PC_DISPLAY=bogus PC_MOUSE=maybe PC_VIDEO_MODE=99 PC_XMS=lots \
    PC_XMS_HANDLES=many PC_FPU=z PC_SNAPSHOT=a.gif; do
    out=$(env "$bad" "$program" </dev/null 2>/dev/null)
    code=$?
    err=$(env "$bad" "$program" </dev/null 2>&1 >/dev/null)
    if [ "$code" -ne 2 ] || [ -n "$out" ] || [ "${err#"$bad: bad setting"}" = "$err" ]; then
      echo "FAIL: $name with $bad: status $code, output ${#out} bytes, said: $err"
      status=1
    fi
  done
done
exit "$status"
