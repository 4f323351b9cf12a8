#!/usr/bin/env bash
# check_skips.sh PRESET JUNIT: every test that a ctest run (of a build made
# by preset PRESET) did not run, and whether tests/allowed_skips.txt allows
# it there. JUNIT is that run's report (ctest --output-junit, with each
# test's whole output: --test-output-size-passed and -failed large enough).
#
# A test that did not run: a ctest entry skipped or disabled, and a
# GoogleTest test skipped or disabled inside an entry that runs many (a
# Wine entry, an Agreement entry: read from its output). Each is named as
# ctest names it, or ENTRY/Suite.Test inside such an entry. The report is
# the run's own: a test that runs ctest in the same build folder (as the
# documents' commands do) rewrites the folder's Testing/ logs, not it.
#
# Each belongs to a configuration, the preset whose program it ran: a POSIX
# cross build's end-to-end entries (e2e_posix_gcc_aarch64.*) to linux-arm64, a
# Windows build's Wine entries (e2e_wine_gcc_extended_x86_cp1252) to
# windows-gcc-extended-x86, everything else to PRESET.
#
# Prints one line for each, allowed (with the list's reason) or not (with the
# test's own); the unlisted ones, "CONFIGURATION TEST (REASON)", go to the
# file SIZEMOD_UNLISTED_SKIPS too, where set. Exit code 1 when a test skipped
# that the list does not allow and SIZEMOD_SKIPS is "strict" (CI sets it),
# else 0; 2 when the report cannot be read (no report, or not as many test
# entries read as its tests= count says). A test listed that ran is no
# error: a machine may have what CI lacks.
set -euo pipefail
[ $# -eq 2 ] || {
  echo "usage: check_skips.sh PRESET JUNIT" >&2
  exit 2
}
preset=$1 report=$2
list=$(cd "$(dirname "$0")" && pwd)/allowed_skips.txt
[ -s "$report" ] || {
  echo "check_skips.sh: no report $report: ctest has not run" >&2
  exit 2
}

# "NAME<TAB>REASON" for each test that did not run. Each entry is a
# <testcase name="NAME" ... status="run|fail|notrun|disabled"> with its
# output in <system-out>; GoogleTest prints "FILE:LINE: Skipped", the
# reason's lines (up to a blank line or a trace) and "[  SKIPPED ]
# Suite.Test (N ms)", and "[ DISABLED ] Suite.DISABLED_Test" for each test
# it leaves out.
not_run() {
  awk '
    function unescape(t) {
      gsub(/&lt;/, "<", t); gsub(/&gt;/, ">", t); gsub(/&quot;/, "\"", t); gsub(/&apos;/, "\047", t)
      gsub(/&amp;/, "\\&", t)
      return t
    }
    function name(test, reason) {
      if (substr(entry, length(entry) - length(test)) == "." test) print entry "\t" reason
      else print entry "/" test "\t" reason
    }
    /^\ttests="[0-9]+"$/ { want = $0; gsub(/[^0-9]/, "", want) }
    /^\t<testcase name="/ {
      read++
      entry = $0; sub(/^\t<testcase name="/, "", entry); sub(/".*/, "", entry); entry = unescape(entry)
      if ($0 ~ /status="disabled"/) print entry "\tdisabled"
      # An entry that skipped itself (SKIP_RETURN_CODE, SKIP_REGULAR_EXPRESSION):
      # named at its end, unless GoogleTest named what skipped, with its reason.
      notrun = ($0 ~ /status="notrun"/); named = 0
      why = ""; reading = 0
    }
    /^\t<\/testcase>$/ { if (notrun && !named) print entry "\tskipped by its exit code or output"; notrun = 0 }
    { sub(/^\t\t<system-out>/, "") }
    /^[^ ]*:[0-9]+: Skipped$/ { reading = 1; why = ""; next }
    reading && (/^\[  SKIPPED \] / || /^Google Test trace:$/ || /^$/) { reading = 0 }
    reading { why = why (why == "" ? "" : " ") unescape($0); next }
    /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { name($4, why); named = 1; why = ""; next }
    /^\[ DISABLED \] [^ ]+$/ { name($4, "disabled") }
    # A report whose form this does not know is an error, not a run with no skips.
    END {
      if (want == "" || read + 0 != want + 0) {
        printf "check_skips.sh: %s: read %d test entries, where its tests= says %s\n", FILENAME, read, (want == "" ? "nothing" : want) > "/dev/stderr"
        exit 2
      }
    }
  ' "$report"
}

# The configuration a test belongs to. A cross build's entries bear the
# machine's name for its architecture (aarch64), its preset Debian's (arm64).
# shellcheck source=cmake/scripts/linux_arch.sh
source "$(dirname "$0")/../cmake/scripts/linux_arch.sh"
configuration() {
  local entry=${1%%/*} arch
  if [[ $entry =~ ^e2e_posix_[a-z]+_([a-z0-9_]+)\. ]]; then
    for arch in "${linux_cross_arches[@]}"; do
      [ "$(linux_machine "$arch")" != "${BASH_REMATCH[1]}" ] || { echo "linux-$arch" && return; }
    done
    echo "linux-${BASH_REMATCH[1]}"
  elif [[ $entry =~ ^(e2e_wine|windows_exe)_(.*)_(x86_64|x86)(_cp1252)?$ ]]; then
    echo "windows-${BASH_REMATCH[2]//_/-}-${BASH_REMATCH[3]}"
  else
    echo "$preset"
  fi
}

# allowed CONFIGURATION TEST: the list's reason, if a line allows it.
allowed() {
  local config test why
  while read -r config test why; do
    case $config in "" | "#"*) continue ;; esac
    # shellcheck disable=SC2053  # the list's names are patterns
    if [[ $1 == $config && $2 == $test ]]; then
      echo "$why"
      return 0
    fi
  done <"$list"
  return 1
}

skips=$(not_run | sort -s -t $'\t' -k1,1 -u) || {
  echo "check_skips.sh: cannot read the tests that did not run from $report" >&2
  exit 2
}
unlisted=0
while IFS=$'\t' read -r test reason; do
  [ -n "$test" ] || continue # no test skipped
  config=$(configuration "$test")
  if why=$(allowed "$config" "$test"); then
    echo "skipped, as allowed for $config: $test ($why)"
  else
    echo "SKIPPED, and not allowed for $config by tests/allowed_skips.txt: $test (${reason:-no reason given})"
    [ -z "${SIZEMOD_UNLISTED_SKIPS:-}" ] || echo "$config $test (${reason:-no reason given})" >>"$SIZEMOD_UNLISTED_SKIPS"
    unlisted=$((unlisted + 1))
  fi
done <<<"$skips"
if ((unlisted)) && [ "${SIZEMOD_SKIPS:-}" = strict ]; then
  echo "$unlisted test(s) of $preset's run skipped that tests/allowed_skips.txt does not allow: in CI every test runs, or is listed there with its reason"
  exit 1
fi
exit 0
