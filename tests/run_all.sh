#!/usr/bin/env bash
# Builds sizemod and runs every test suite the project has. Installs what the
# tests need (Debian packages) when it is missing. Usage: bash tests/run_all.sh
#
# Each step is one function below, named in its "===" line as [name]; main,
# at the end, runs them in order. A failing step stops the run. Every build
# is configured through a preset of CMakePresets.json, in build/test-PRESET.
#
# The suites run once, where a user would run them. With the fresh-machine
# test (tests/fresh_machine.sh), they run in the bare Debian root it makes,
# as the README's command 2 there, and not on this machine as well; without
# it, or where this machine cannot make a root, they run here.
#
# Switches (environment variables):
#   SIZEMOD_FRESH_MACHINE  1 runs the fresh-machine test (the README's set-up
#                          in a bare Debian root, which then runs the suites),
#                          0 does not. Unset: 1 in CI (CI set, and not "false"
#                          or "0"), else 0. Asked for on a machine that cannot
#                          make a root, the suites run here and the test is
#                          skipped with the reason; in CI that then fails the
#                          run.
#   SIZEMOD_FUZZ_SECONDS   seconds of fuzzing per target (default 60)
#   SIZEMOD_COVERAGE       0: no coverage build (default 1)
#   SIZEMOD_REPRODUCIBLE   0: no second package build to compare with dist/
#                          (default 1)
#   SIZEMOD_SIGNING        0: no signed package build (default 1)
#   SIZEMOD_SKIPS          strict: a test that skips fails the run unless
#                          tests/allowed_skips.txt allows it in its
#                          configuration; list: such skips are listed at the
#                          end of the summary. Unset: strict in CI, else list
#                          (a machine may lack what a test needs: root, a
#                          mount namespace).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
# shellcheck source=cmake/scripts/linux_arch.sh
source cmake/scripts/linux_arch.sh

case "${CI:-}" in "" | false | 0) in_ci=0 ;; *) in_ci=1 ;; esac
fresh=${SIZEMOD_FRESH_MACHINE:-$in_ci}
[ "$fresh" = 0 ] || fresh=1
fuzz_seconds=${SIZEMOD_FUZZ_SECONDS:-60}
coverage=${SIZEMOD_COVERAGE:-1}
reproducible=${SIZEMOD_REPRODUCIBLE:-1}
signing=${SIZEMOD_SIGNING:-1}
if [ -z "${SIZEMOD_SKIPS:-}" ]; then
  SIZEMOD_SKIPS=list
  [ "$in_ci" = 0 ] || SIZEMOD_SKIPS=strict
fi
# The skips that tests/allowed_skips.txt does not allow, from every leg.
SIZEMOD_UNLISTED_SKIPS=${SIZEMOD_UNLISTED_SKIPS:-$root/build/unlisted-skips}
export SIZEMOD_SKIPS SIZEMOD_UNLISTED_SKIPS

suites=0
skipped=()
san=build/test-sanitizers   # the sanitizer build (preset sanitizers), which the fuzzing uses
libcs=$root/build/target-libc  # the cross builds' target C libraries, unpacked
heading() {  # heading FUNCTION TITLE: a step's "===" line, with the run's time so far
  printf '\n=== %s [%s] (at %d s)\n' "$2" "$1" "$SECONDS"
}
step() {  # step TITLE: the calling step's "===" line; a suite begins
  suites=$((suites + 1))
  heading "${FUNCNAME[1]}" "$*"
}
skip() {  # skip NAME WHY: one line for a step this run leaves out
  skipped+=("$1")
  printf '\n=== %s: skipped (%s) [%s]\n' "$1" "$2" "${FUNCNAME[1]}"
}

# Background jobs (the legs, the fuzzers) and the Wine prefixes end with
# this run, however it ends. Each leg runs in a session of its own, so that
# ending one ends all of it.
fuzz_pids=()
leg_pids=()
leg_logs=()
leg_running=()
declare -A leg_status
wine_prefixes=""
end_background() {
  local pid
  for pid in "${leg_running[@]}"; do kill -- -"$pid" 2>/dev/null || true; done
  for pid in "${fuzz_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -z "$wine_prefixes" ] || bash "$root/tests/win/with_wine.sh" --end "$wine_prefixes"
}
trap end_background EXIT

# build_and_test PRESET build|test [CMAKE ARG...]: configures build/test-PRESET
# from this tree through the preset (tests on, warnings as errors; each ARG
# added), builds it, and for "test" runs its ctest suites, each bounded in
# time (the test preset's), each failing test's output shown, then checks
# what did not run against tests/allowed_skips.txt (tests/check_skips.sh,
# from the run's report, which keeps each test's whole output).
# Counters that the build's own runs of the tests left (ctest's discovery,
# in a coverage build) are cleared first. Each failure returns at once, so
# that a caller may test it (where set -e does not hold).
build_and_test() {
  local preset=$1 what=$2
  shift 2
  cmake --preset "$preset" "$@" >/dev/null || return
  cmake --build --preset "$preset" -j "$jobs" || return
  [ "$what" = test ] || return 0
  run_tests "$preset"
}
# run_tests PRESET: the ctest run of build/test-PRESET, as above.
run_tests() {
  local preset=$1 build=build/test-$1
  find "$build" -name '*.gcda' -delete || return
  ctest --preset "$preset" -j "$jobs" --output-on-failure --output-junit "$root/$build/ctest-report.xml" \
    --test-output-size-passed 10000000 --test-output-size-failed 10000000 || return
  bash tests/check_skips.sh "$preset" "$build/ctest-report.xml"
}

# legs COUNT: the next COUNT legs share the processors, so that all their
# jobs together stay within them: at most one leg per processor runs at a
# time, each with an equal share. leg FUNCTION PRESET: runs the step
# FUNCTION PRESET, which builds in build/test-PRESET, in the background, in a
# session of its own, as a run of this script of its own (tests/run_all.sh
# --leg FUNCTION PRESET), its output in build/test-PRESET.log, once a slot
# is free; await_legs waits for every leg and shows each one's output in
# turn, and counts the suites each passed (its "leg suites:" line).
leg_slots=1
leg_jobs=$jobs
legs() {
  leg_slots=$(($1 < jobs ? $1 : jobs))
  ((leg_slots > 0)) || leg_slots=1
  leg_jobs=$((jobs / leg_slots))
}
reap_leg() {
  local pid status=0 kept=() p
  wait -n -p pid "${leg_running[@]}" || status=$?
  leg_status[$pid]=$status
  for p in "${leg_running[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
  leg_running=("${kept[@]}")
}
leg() {
  local log=$root/build/test-$2.log
  mkdir -p "$(dirname "$log")"
  while ((${#leg_running[@]} >= leg_slots)); do reap_leg; done
  SIZEMOD_LEG_JOBS=$leg_jobs SIZEMOD_LEG_AT=$SECONDS setsid bash "$root/tests/run_all.sh" --leg "$@" >"$log" 2>&1 </dev/null &
  leg_pids+=($!)
  leg_running+=($!)
  leg_logs+=("$log")
}
await_legs() {
  local i failed=()
  while ((${#leg_running[@]})); do reap_leg; done
  for i in "${!leg_pids[@]}"; do
    cat "${leg_logs[i]}"
    if [ "${leg_status[${leg_pids[i]}]}" = 0 ]; then
      suites=$((suites + $(sed -n 's/^leg suites: \([0-9]*\)$/\1/p' "${leg_logs[i]}" | tail -n 1)))
    else
      failed+=("${leg_logs[i]}")
    fi
  done
  leg_pids=()
  leg_logs=()
  ((${#failed[@]} == 0)) || { echo "failed: ${failed[*]}"; exit 1; }
}

# What the tests need: compilers, Wine, the package tools and their checkers.
install_needed() {
  local needed=(cmake make g++ clang lld libgtest-dev locales libc-l10n strace
    g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 wine32:i386 groff-base man-db unzip zip
    lintian rpm rpmlint dnf wixl msitools faketime procps shellcheck less gnupg openssl python3 cpio
    'osslsigncode>=2.8' softhsm2 gnutls-bin libengine-pkcs11-openssl)
  local arch libcs_needed=()
  [ "$coverage" = 0 ] || needed+=(gcovr)
  mapfile -t -O "${#needed[@]}" needed < <(linux_cross_packages)
  bash cmake/scripts/ensure_packages.sh "${needed[@]}"
  # clang's sanitizer and libFuzzer libraries are a package named after its
  # major version: that of the clang installed.
  bash cmake/scripts/ensure_packages.sh "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
  # The cross builds' tests use iconv, whose converter modules are in the
  # target's C library: unpacked, not installed, as Debian's archive may hold
  # one of another version than this machine's (which would then not
  # install beside it).
  for arch in "${linux_cross_arches[@]}"; do libcs_needed+=("libc6:$arch"); done
  bash cmake/scripts/ensure_packages.sh --unpack "$libcs" "${libcs_needed[@]}"
}

# Every shell script of the tree: the *.sh files and those whose first line
# names a shell. Findings of warning level or above fail.
shell_scripts() {
  step "shellcheck (every shell script)"
  local scripts=() f
  while IFS= read -r -d '' f; do
    case $f in
      *.sh) scripts+=("$f") ;;
      *) head -n 1 "$f" | grep -Eq '^#!.*[/ ](ba)?sh( |$)' && scripts+=("$f") ;;
    esac
  done < <(find . \( -path './build*' -o -path ./dist -o -path ./.git \) -prune -o -type f -print0 | sort -z)
  shellcheck -x -S warning "${scripts[@]}"
  echo "${#scripts[@]} scripts: no warnings"
}

# Every build but the one whose tests run all the programs, a leg each, as
# many at once as there are processors: the Windows program for x86_64 and
# x86 by MinGW-w64's g++ (the shipped build, and the test build that looks
# every path up in the extended-length form, whose Wine runs must answer as
# the shipped build's do) and by clang + lld; the POSIX program for each
# architecture of cmake/scripts/linux_arch.sh, its unit tests run under
# qemu-user; the POSIX program with clang++, the sanitizer build and the
# coverage build, each with its tests. The Wine prefixes, one per code page,
# are made meanwhile. The g++ build's end-to-end tests then run every
# program (posix_gcc).
windows_presets=()
posix_presets=()
for arch in x86_64 x86; do
  windows_presets+=("windows-gcc-$arch" "windows-gcc-extended-$arch" "windows-clang-$arch")
done
for arch in "${linux_cross_arches[@]}"; do posix_presets+=("linux-$arch"); done
builds() {
  local preset native=(posix_clang sanitizers) locale
  [ "$coverage" = 0 ] || native=(coverage "${native[@]}")
  local makers=() pid
  wine_prefixes=$(mktemp -d /tmp/sizemod-wine.XXXXXX)
  for locale in ja_JP.UTF-8 en_US.UTF-8; do
    bash tests/win/with_wine.sh --make "$wine_prefixes" "$root/build/wine-locales" "$locale" &
    makers+=($!)
  done
  legs $((${#native[@]} + ${#posix_presets[@]} + ${#windows_presets[@]}))
  for preset in "${native[@]}"; do leg "$preset" "${preset//_/-}"; done
  for preset in "${posix_presets[@]}"; do leg posix_cross_build "$preset"; done
  for preset in "${windows_presets[@]}"; do leg windows_build "$preset"; done
  await_legs
  for pid in "${makers[@]}"; do
    wait "$pid" || { echo "a Wine prefix could not be made (above)"; exit 1; }
  done
}
windows_build() {
  step "Windows cross build (cmake --preset $1)"
  build_and_test "$1" build
}
posix_cross_build() {
  local arch=${1#linux-} gconv
  gconv=$(echo "$libcs/libc6_$arch"/usr/lib/*/gconv)
  step "POSIX cross build and unit tests ($arch, under qemu-user; cmake --preset $1)"
  build_and_test "$1" test -DSIZEMOD_TARGET_GCONV="$gconv"
}
posix_clang() {
  step "POSIX build and tests (clang++; cmake --preset $1)"
  build_and_test "$1" test
}

# The POSIX program with g++, warnings as errors, and the end-to-end tests
# of every cross build: the Windows programs' under Wine, in the prefix
# kept for each code page, the POSIX programs' under their emulators. Once
# it is built, every program is: the packages' steps (a leg, whose output
# follows) and the fuzzing run beside these tests, which leave the
# processors idle while Wine starts its processes.
posix_gcc() {
  step "POSIX build and tests (g++; cmake --preset posix-gcc), every cross build's end-to-end tests"
  local windows=("${windows_presets[@]/#/$root/build/test-}") posix=("${posix_presets[@]/#/$root/build/test-}")
  build_and_test posix-gcc build \
    -DSIZEMOD_WINDOWS_BUILDS="$(IFS=';' && echo "${windows[*]}")" \
    -DSIZEMOD_POSIX_BUILDS="$(IFS=';' && echo "${posix[*]}")"
  [ "$reproducible" != 0 ] || skip "reproducible packages" "SIZEMOD_REPRODUCIBLE=0"
  [ "$signing" != 0 ] || skip "signed packages" "SIZEMOD_SIGNING=0"
  legs 1
  leg package_steps packages
  fuzz_start
  SIZEMOD_WINE_PREFIXES=$wine_prefixes run_tests posix-gcc
  [ -z "$wine_prefixes" ] || bash tests/win/with_wine.sh --end "$wine_prefixes"
  wine_prefixes=""
  fuzz_results
  await_legs
}

# The packages' steps, in order (a leg of posix_gcc).
package_steps() {
  packages
  [ "$reproducible" = 0 ] || reproducible_packages
  [ "$signing" = 0 ] || signed_packages
}

# Every package built, then each installed and checked (the POSIX ones in a
# scratch root, the .msi files under Wine); then package.sh is killed at
# random points of a run, and dist/ found whole or as it was.
packages() {
  # The test builds of the packaged targets: their programs are the
  # packaged bytes, so that nothing is built again here.
  local builds=("$root/build/test-posix-gcc") arch
  for arch in "${linux_package_arches[@]}"; do builds+=("$root/build/test-linux-$arch"); done
  for arch in x86_64 x86; do builds+=("$root/build/test-windows-gcc-$arch"); done
  step "packages (from the test builds)"
  bash tests/package_builds_test.sh
  bash tests/notices_test.sh
  bash cmake/scripts/package.sh "${builds[@]}"
  bash tests/package_test.sh dist "${builds[@]}"
  bash tests/dist_kill_test.sh
}

reproducible_packages() {
  # dist/ is the test builds'; this builds them all once more, from a clean
  # copy of the tree.
  step "reproducible packages (dist/ and one more build in a folder of another depth)"
  bash tests/reproducible.sh
}

# The packages built twice more, signed with a throwaway key in a file and
# on a throwaway token, and checked; each signed program, the tested one with
# a signature added, starts once under Wine.
signed_packages() {
  step "signed packages (a throwaway key in a file and on a token: verified, tampered, installed, started under Wine)"
  bash tests/sign_test.sh dist
}

# AddressSanitizer + UndefinedBehaviorSanitizer: the tests (LSAN_OPTIONS
# from the test preset); fuzzing then runs on this build.
sanitizers() {
  step "sanitizer build and tests (clang++, address + undefined; cmake --preset $1)"
  build_and_test "$1" test
}

# The three fuzz targets, all at once, beside the Wine suites (posix_gcc
# calls fuzz_start before its tests, fuzz_results after), at a lower priority than the
# suites, each with its own copy of its committed corpus
# (tests/fuzz/corpus/TARGET, minimised with -merge=1: each run goes on from
# where the last grown one stopped) and its own log, each bounded: libFuzzer
# stops at -max_total_time, and timeout ends one that a slow input holds past
# it. Any finding (a crash, a sanitizer report, a failed property, a
# timeout) fails the run.
fuzz_targets=(arg_split command_line format)
fuzz_start() {
  local target corpus
  for target in "${fuzz_targets[@]}"; do
    corpus=$san/fuzz-corpus-$target
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp tests/fuzz/corpus/"$target"/* "$corpus"/
    nice -n 10 timeout -k 10 $((fuzz_seconds + 120)) "$san/tests/fuzz/fuzz_$target" \
      -max_total_time="$fuzz_seconds" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$san/fuzz-$target-" "$corpus" >"$san/fuzz-$target.log" 2>&1 &
    fuzz_pids+=($!)
  done
}
fuzz_results() {
  local target log i found=0 status
  # Each target counts as a suite of its own, below.
  heading fuzzing "fuzzing ${fuzz_targets[*]}, at once, beside the Wine suites, ${fuzz_seconds}s each"
  for i in "${!fuzz_targets[@]}"; do
    target=${fuzz_targets[i]}
    log=$san/fuzz-$target.log
    status=0
    wait "${fuzz_pids[i]}" || status=$?
    if [ "$status" = 0 ]; then
      suites=$((suites + 1))
      echo "fuzz_$target: $(grep -E '^(Done|stat::number_of_executed_units)' "$log" | paste -sd ' ')," \
        "from $(find tests/fuzz/corpus/"$target" -type f | wc -l) committed inputs to $(find "$san/fuzz-corpus-$target" -type f | wc -l)"
    else
      echo "--- fuzz_$target (exit $status), the last 40 lines of $log:"
      tail -n 40 "$log"
      echo "fuzz_$target found a fault; the input is kept beside $log"
      found=1
    fi
  done
  fuzz_pids=()
  [ "$found" = 0 ] || exit 1
  rm -rf "$san"/fuzz-corpus-*
}

# Line and branch coverage of src/ from the unit and end-to-end tests.
coverage() {
  local cov=build/test-$1
  step "coverage (g++ --coverage; cmake --preset $1)"
  # The build and the tests, shown only when they fail: the other native
  # builds show the same list.
  build_and_test "$1" test >"$cov.out" 2>&1 || { cat "$cov.out"; echo "coverage build or tests failed"; exit 1; }
  grep '^skipped, as allowed' "$cov.out" || true
  gcovr -r . --filter 'src/' "$cov"
  gcovr -r . --filter 'src/' --branches "$cov"
}

# The README's two set-up commands in a bare Debian root, the second of
# which runs the suites there: this run's only run of them.
fresh_machine() {
  step "fresh machine (debootstrap, the README's two commands; the suites run in the root)"
  bash tests/fresh_machine.sh || { echo "fresh machine test failed"; exit 1; }
  local inner
  inner=$(sed -n 's/^suites: \([0-9]*\) passed.*/\1/p' build/fresh-machine-command2.log | tail -n 1)
  suites=$((suites + ${inner:-0}))
}

# Every step stops the run on a failure, so reaching here means all that ran
# passed.
summary() {
  local list
  if ((${#skipped[@]})); then
    list=$(printf '%s, ' "${skipped[@]}")
    printf '\nsuites: %d passed, 0 failed; skipped: %s\n' "$suites" "${list%, }"
  else
    printf '\nsuites: %d passed, 0 failed\n' "$suites"
  fi
  # Tests this machine could not run (CI's list does not allow them there).
  if [ -s "$SIZEMOD_UNLISTED_SKIPS" ]; then
    echo "tests skipped here (this machine cannot run them; CI runs them):"
    sed 's/^/  /' "$SIZEMOD_UNLISTED_SKIPS"
  fi
}

# The suites on this machine.
here() {
  install_needed
  shell_scripts
  builds
  posix_gcc
  [ "$coverage" != 0 ] || skip "coverage" "SIZEMOD_COVERAGE=0"
}

main() {
  local cannot=""
  rm -f "$SIZEMOD_UNLISTED_SKIPS"
  if [ "$fresh" = 1 ]; then
    if cannot=$(bash tests/fresh_machine.sh --probe); then
      fresh_machine
      summary
      return
    fi
    cannot=${cannot##*$'\n'}
  fi
  here
  if [ -n "$cannot" ]; then
    skip "fresh machine" "$cannot"
    [ "$in_ci" = 0 ] || { echo "CI needs the fresh-machine test, and this machine cannot run it"; exit 1; }
  elif [ -n "${SIZEMOD_FRESH_ROOT:-}" ]; then
    :  # this run is the bare root's own
  elif [ -n "${SIZEMOD_FRESH_MACHINE:-}" ]; then
    skip "fresh machine" "SIZEMOD_FRESH_MACHINE=0"
  else
    skip "fresh machine" "not in CI; run it with SIZEMOD_FRESH_MACHINE=1 bash tests/run_all.sh, as root or with sudo, where mounting is allowed"
  fi
  summary
}
if [ "${1:-}" = --leg ]; then
  # Run by hand (bash tests/run_all.sh --leg windows_build windows-gcc-x86),
  # a leg has every processor.
  jobs=${SIZEMOD_LEG_JOBS:-$jobs}
  leg_at=${SIZEMOD_LEG_AT:-0}
  SECONDS=$leg_at  # the run's time, in the leg's headings too
  "${@:2}"
  echo "($2 $3: $((SECONDS - leg_at)) s)"
  echo "leg suites: $suites"
else
  main
fi
