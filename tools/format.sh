#!/usr/bin/env bash
# The project's C++ files against the repository's .clang-format, with clang-format 14 (another
# version lays some constructs out differently, so the check would not agree between machines).
#   tools/format.sh [--check] [FILE...]   show what differs; exit 1 when a file differs
#   tools/format.sh --fix [FILE...]       rewrite the files that differ
# Without FILE: every .cpp and .hpp file of the tree that git knows or would add (build folders
# and other ignored files left out).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=check
case ${1:-} in
  --check) shift ;;
  --fix) mode=fix; shift ;;
  -h | --help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "format.sh: unknown option '$1' (--check or --fix)" >&2; exit 2 ;;
esac

clang_format=$(command -v clang-format-14 || true)
if [ -z "$clang_format" ]; then
  echo "format.sh: clang-format-14 is missing (tools/setup.sh installs it)" >&2
  exit 2
fi

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp' |
                         while read -r f; do [ -f "$f" ] && echo "$f"; done)
  else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.hpp' \) \
                              -type f -print | sed 's|^\./||' | sort)
  fi
fi

# clang-format would lay out any text as C++: a Python or shell file named here is refused.
for f in "${files[@]}"; do
  case $f in
    *.cpp | *.hpp | *.h | *.c) ;;
    *) echo "format.sh: $f is not a C or C++ file" >&2; exit 2 ;;
  esac
done

differing=0
for f in "${files[@]}"; do
  if [ "$mode" = fix ]; then
    "$clang_format" --style=file -i "$f"
    continue
  fi
  if ! out=$(diff -u --label "$f" --label "$f (clang-format)" "$f" <("$clang_format" --style=file "$f")); then
    printf '%s\n' "$out"
    differing=$((differing + 1))
  fi
done

[ "$mode" = fix ] && exit 0
if [ "$differing" -gt 0 ]; then
  echo "format.sh: $differing of ${#files[@]} files differ from .clang-format (tools/format.sh --fix FILE... rewrites them)" >&2
  exit 1
fi
echo "format.sh: ${#files[@]} files formatted as .clang-format says"
