#!/usr/bin/env bash
# run_one.sh BUILD ENTRY FILTER: runs the command of the ctest entry ENTRY
# of build folder BUILD, as ctest would (a Wine entry in its own prefix and
# locale), with --gtest_filter=FILTER added, so that one test, or one
# suite, of a Wine entry runs alone:
#   bash tests/win/run_one.sh build e2e_wine_gcc_x86_64 'SizeCheck.NameWhoseCharactersEndInByte5C'
set -euo pipefail
[ $# -eq 3 ] || {
  echo "usage: run_one.sh BUILD ENTRY FILTER"
  exit 2
}
build=$1 entry=$2 filter=$3
# ctest lists the fixtures an entry needs with it (the Wine entry's recording
# of the POSIX program's answers): take the entry's own command, by its number.
number=$(ctest --test-dir "$build" -N -R "^$entry\$" | sed -n "s/^ *Test *#\([0-9]*\): $entry\$/\1/p")
command=""
[ -z "$number" ] ||
  command=$(ctest --test-dir "$build" -N -V -R "^$entry\$" | sed -n "s/^$number: Test command: //p")
[ -n "$command" ] || {
  echo "run_one.sh: $build has no ctest entry $entry (ctest --test-dir $build -N lists them)"
  exit 2
}
# ctest quotes each word of the command in double quotes.
eval "set -- $command"
exec timeout 900 "$@" --gtest_filter="$filter"
