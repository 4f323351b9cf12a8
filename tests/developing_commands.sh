#!/usr/bin/env bash
# developing_commands.sh ROOT BUILD local|wine SECONDS: the command lines of
# doc/DEVELOPING.md's "Running one thing" run as written, from ROOT, with
# BUILD for the build folder they name (build), all of them within SECONDS
# (less than the ctest TIMEOUT of the entry that runs this, so that what
# they start ends with it). local runs the ctest lines and the unit test
# program's line; wine runs the tests/win/run_one.sh lines (BUILD then has
# the Wine entry they name). Each exits 0 and runs what it says: -N lists
# tests; a line with a name anchored at both ends, or a filter with no *,
# runs exactly one test; any other ctest line lists at least one, with -N
# added: this runs inside a ctest run of BUILD, which runs those tests
# itself. No ctest line selects these checks themselves. The ctest that the
# lines start reads a copy of BUILD's test lists, so that its
# Testing/Temporary (LastTest.log, LastTestsFailed.log, CTestCostData.txt,
# which --rerun-failed and the order of a run read) is not the outer run's.
# local also finds in "## Packages" the Debian packages
# cmake/scripts/package.sh asks for, no more, no fewer.
set -euo pipefail
root=$1 build=$2 mode=$3 seconds=${4:-}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || {
  echo "usage: developing_commands.sh ROOT BUILD local|wine SECONDS"
  exit 2
}
cd "$root"
# The copy: BUILD's CTestTestfile.cmake files, which name BUILD's programs,
# folders and test lists by their absolute paths. It is made outside BUILD:
# the packaging steps, which run beside this, take BUILD's files.
tests=$(mktemp -d "${TMPDIR:-/tmp}/sizemod-ctest-copy.XXXXXX")
trap 'rm -rf "$tests"' EXIT
(cd "$build" && find . -name CTestTestfile.cmake) |
  while IFS= read -r file; do
    mkdir -p "$tests/${file%/*}"
    cp "$build/$file" "$tests/$file"
  done
status=0
fail() {
  echo "$*"
  status=1
}
# The section's command lines, less their comments.
lines=$(awk '/^#+ / { on = ($0 == "### Running one thing") } on && /^    [^ ]/' doc/DEVELOPING.md |
  sed -e 's/^    //' -e 's/   *# .*$//')
case $mode in
  local) lines=$(grep -E '^(ctest |build/)' <<<"$lines") || true ;;
  wine) lines=$(grep -E '^bash tests/win/run_one\.sh ' <<<"$lines") || true ;;
  *)
    echo "usage: developing_commands.sh ROOT BUILD local|wine SECONDS"
    exit 2
    ;;
esac
[ -n "$lines" ] || {
  echo "doc/DEVELOPING.md: no $mode command lines under \"### Running one thing\""
  exit 1
}
# Runs a command line within what is left of the SECONDS.
bounded() {
  local left=$((seconds - SECONDS))
  [ "$left" -gt 0 ] || {
    echo "not run: the $seconds s are spent"
    return 124
  }
  eval "timeout -k 10 $left $1" </dev/null 2>&1
}
while IFS= read -r line; do
  command=$(sed -e "s#--test-dir build #--test-dir $tests #" -e "s#^build/#$build/#" \
    -e "s#run_one\.sh build #run_one.sh $tests #" <<<"$line")
  one=false
  [[ $line == *"\$' "* || ($line == *run_one.sh* && $line != *"*"*) ]] && one=true
  if [[ $line == "ctest "*" -R "* ]]; then
    [ "$one" = true ] || command=${command/ctest /ctest -N }
    listing=$command
    [[ $listing == *" -N"* ]] || listing=${listing/ctest /ctest -N }
    listed=$(bounded "$listing") || {
      fail "$line: listing its tests ($listing): exit code $?"$'\n'"$listed"
      continue
    }
    ! grep -qE '^ *Test +#[0-9]+: developing_' <<<"$listed" || {
      fail "$line: selects the check that runs it"
      continue
    }
  fi
  out=$(bounded "$command") || {
    fail "$line: exit code $?"$'\n'"$out"
    continue
  }
  case $command in
    *" -N"*) ran=$(sed -n 's/^Total Tests: \([0-9]*\)$/\1/p' <<<"$out") ;;
    ctest*) ran=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' <<<"$out") ;;
    *) ran=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' <<<"$out") ;;
  esac
  if [ "$one" = true ]; then
    [ "${ran:-0}" -eq 1 ] || fail "$line: ran ${ran:-no} tests, not one"$'\n'"$out"
  else
    [ "${ran:-0}" -ge 1 ] || fail "$line: ran no test"$'\n'"$out"
  fi
done <<<"$lines"
if [ "$mode" = local ]; then
  # package.sh's commands, each with its package, and its cross compilers.
  # shellcheck source=cmake/scripts/linux_arch.sh
  source cmake/scripts/linux_arch.sh
  wanted=$(
    sed -n '/^needs=(/,/)$/p' cmake/scripts/package.sh | grep -oE '[^ (]+:[^ )]+' | sed 's/.*://'
    for arch in "${linux_package_arches[@]}"; do echo "g++-$(linux_triple "$arch")"; done
  )
  wanted=$(grep -vxE 'cmake|make|g\+\+' <<<"$wanted" | sort -u)
  # The sentence that names them, from its list to its end.
  # shellcheck disable=SC2016  # backquotes of Markdown, not of the shell
  named=$(awk '/^It needs these Debian packages beyond CMake/ { on = 1 } on && /^$/ { exit } on' doc/DEVELOPING.md |
    tr '\n' ' ' | sed -e 's/.*(`tests\/run_all\.sh`//' -e 's/\. .*//' | grep -oE '`[^`]+`' | tr -d '`' | sort -u)
  [ "$named" = "$wanted" ] ||
    fail "doc/DEVELOPING.md names the packages package.sh needs as"$'\n'"$named"$'\n'"where it asks for"$'\n'"$wanted"
fi
[ "$status" -ne 0 ] || echo "doc/DEVELOPING.md's $mode lines run as written: $(wc -l <<<"$lines")"
exit "$status"
