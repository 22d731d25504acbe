#!/usr/bin/env bash
# Test files are named after what they test: tests/FOLDER/NAME_test.cpp or
# tests/FOLDER/NAME_ASPECT_test.cpp, where NAME is a module file FOLDER/.../NAME.cpp or .hpp of
# the source folder that FOLDER mirrors, or a whole program or issue of the tree, named after
# its folder (FDIVTEST for fdivtest/, Magazine for magazine/).
#   naming_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
status=0
checked=0
while IFS= read -r test; do
  folder=$(cut -d/ -f2 <<<"$test")
  name=$(basename "$test" _test.cpp)
  found=false
  # NAME may hold underscores of its own (exe_image, term_input): every prefix ending before an
  # underscore is a candidate, and the whole name.
  candidate=$name
  while :; do
    if { [ -d "${candidate,,}" ] && [ "${candidate,,}" != tests ]; } ||
       [ -n "$(find "$folder" \( -name "$candidate.cpp" -o -name "$candidate.hpp" \) -print -quit)" ]; then
      found=true
      break
    fi
    [[ $candidate == *_* ]] || break
    candidate=${candidate%_*}
  done
  if ! $found; then
    echo "$test: no module $folder/.../${name%%_*}.cpp (nor a longer name) for it to test" >&2
    status=1
  fi
  checked=$((checked + 1))
done < <(find tests -name '*_test.cpp' | sort)
# A test file under another form of name (test_x.cpp, x_tests.cpp, xTest.cpp) escapes the rule.
while IFS= read -r other; do
  echo "$other: a test file is named NAME_test.cpp" >&2
  status=1
done < <(find tests -iname '*test*.cpp' ! -name '*_test.cpp' | sort)
[ "$checked" -gt 0 ] || { echo "no test files found under $1/tests" >&2; exit 1; }
[ "$status" = 0 ] && echo "$checked test files, each named after its module"
exit $status
