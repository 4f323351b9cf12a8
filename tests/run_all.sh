#!/usr/bin/env bash
# Builds sizemod and runs every test suite the project has. Installs what the
# tests need (Debian packages) when it is missing. Usage: bash tests/run_all.sh
#
# Each step is one function below, named in its "===" line as [name]; main,
# at the end, runs them in order. A failing step stops the run.
#
# Switches (environment variables; the bare root's own run sets the four):
#   SIZEMOD_FRESH_MACHINE  1 runs the fresh-machine test (tests/fresh_machine.sh,
#                          the README's set-up in a bare Debian root), 0 does
#                          not. Unset: 1 in CI (CI set, and not "false" or "0"),
#                          else 0. Asked for outside CI on a machine that
#                          cannot make a root, it is skipped with the reason;
#                          in CI that fails the run.
#   SIZEMOD_FUZZ_SECONDS   seconds of fuzzing per target (default 60)
#   SIZEMOD_COVERAGE       0: no coverage build (default 1)
#   SIZEMOD_REPRODUCIBLE   0: no second package build to compare with dist/
#                          (default 1)
#   SIZEMOD_SIGNING        0: no signed package build (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
# shellcheck source=cmake/scripts/windows_arch.sh
source cmake/scripts/windows_arch.sh
# shellcheck source=cmake/scripts/linux_arch.sh
source cmake/scripts/linux_arch.sh

case "${CI:-}" in "" | false | 0) in_ci=0 ;; *) in_ci=1 ;; esac
fresh=${SIZEMOD_FRESH_MACHINE:-$in_ci}
[ "$fresh" = 0 ] || fresh=1
fuzz_seconds=${SIZEMOD_FUZZ_SECONDS:-60}
coverage=${SIZEMOD_COVERAGE:-1}
reproducible=${SIZEMOD_REPRODUCIBLE:-1}
signing=${SIZEMOD_SIGNING:-1}

suites=0
skipped=()
san=build/test-sanitizers   # the sanitizer build, which the fuzzing uses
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

# Background jobs (the bare root, the legs, the fuzzers) end with this run,
# however it ends. The bare root and each leg run in a session of their own,
# so that ending one ends all of it (the bare root's own exit trap then
# unmounts and removes the root).
fresh_pid=""
fuzz_pids=()
leg_pids=()
leg_logs=()
end_background() {
  local pid
  [ -z "$fresh_pid" ] || kill -- -"$fresh_pid" 2>/dev/null || true
  for pid in "${leg_pids[@]}"; do kill -- -"$pid" 2>/dev/null || true; done
  for pid in "${fuzz_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap end_background EXIT

# build_and_test DIR build|test [CMAKE ARG...]: configures DIR from this
# tree with the tests and warnings as errors (a later ARG overrides), builds
# it, and for "test" runs its ctest suites, each bounded in time. Counters
# that the build's own runs of the tests left (ctest's discovery, in a
# coverage build) are cleared first.
build_and_test() {
  local dir=$1 what=$2
  shift 2
  cmake -S . -B "$dir" -DSIZEMOD_WERROR=ON -DSIZEMOD_TESTS=ON -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  [ "$what" = test ] || return 0
  find "$dir" -name '*.gcda' -delete
  ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$jobs"
}

# leg FUNCTION DIR: runs the step FUNCTION DIR, which builds in DIR, in the
# background, in a session of its own, as a run of this script of its own
# (tests/run_all.sh --leg FUNCTION DIR), its output in DIR.log; await_legs
# waits for every leg and shows each one's output in turn. The legs share
# the processors: each builds with a share of them.
leg() {
  local log=$2.log
  mkdir -p "$(dirname "$log")"
  SIZEMOD_LEG_JOBS=$(((jobs + 3) / 4)) SIZEMOD_LEG_AT=$SECONDS setsid bash "$root/tests/run_all.sh" --leg "$@" >"$log" 2>&1 </dev/null &
  leg_pids+=($!)
  leg_logs+=("$log")
}
await_legs() {
  local i failed=()
  for i in "${!leg_pids[@]}"; do
    if wait "${leg_pids[i]}"; then
      suites=$((suites + 1))
      cat "${leg_logs[i]}"
    else
      cat "${leg_logs[i]}"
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
    lintian rpm rpmlint wixl msitools faketime procps shellcheck less gnupg openssl python3 cpio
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

# A bare Debian root, running the README's set-up commands: in the background
# from here, awaited by fresh_machine_verdict (not inside that root itself).
fresh_machine_start() {
  if [ "$fresh" = 1 ]; then
    mkdir -p build
    fresh_log=$root/build/fresh-machine.log
    setsid bash tests/fresh_machine.sh >"$fresh_log" 2>&1 </dev/null &
    fresh_pid=$!
  elif [ -n "${SIZEMOD_FRESH_MACHINE:-}" ]; then
    skip "fresh machine" "SIZEMOD_FRESH_MACHINE=0"
  else
    skip "fresh machine" "not in CI; run it with SIZEMOD_FRESH_MACHINE=1 bash tests/run_all.sh, as root or with sudo, where mounting is allowed"
  fi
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

# The cross builds, at once, a leg each: the Windows program for x86_64 and
# x86 by MinGW-w64's g++ (the shipped build, and the test build that looks
# every path up in the extended-length form, whose Wine runs must answer as
# the shipped build's do) and by clang + lld; the POSIX program for each
# architecture of cmake/scripts/linux_arch.sh, its unit tests run under qemu-user.
# The POSIX build's end-to-end tests then run all of their programs.
windows_dirs=()
posix_dirs=()
for arch in x86_64 x86; do
  windows_dirs+=("$root/build/test-windows-gcc-$arch" "$root/build/test-windows-gcc-extended-$arch"
    "$root/build/test-windows-clang-$arch")
done
for arch in "${linux_cross_arches[@]}"; do posix_dirs+=("$root/build/test-linux-$arch"); done
cross_builds() {
  local dir
  for dir in "${windows_dirs[@]}"; do leg windows_build "$dir"; done
  for dir in "${posix_dirs[@]}"; do leg posix_cross_build "$dir"; done
  await_legs
}
# windows_build DIR: DIR is build/test-windows-COMPILER[-extended]-ARCH.
windows_build() {
  local dir=$1 compiler arch toolchain extra=()
  arch=${dir##*-}
  compiler=${dir#"$root"/build/test-windows-}
  compiler=${compiler%%-*}
  toolchain=$(mingw_toolchain "$arch")
  [ "$compiler" = gcc ] || toolchain=$(clang_toolchain "$arch")
  case $dir in *-extended-*) extra=(-DSIZEMOD_EXTENDED_PATHS_ALWAYS=ON) ;; esac
  step "Windows cross build ($compiler, $arch${extra:+, extended-length form for every path})"
  build_and_test "$dir" build -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${extra[@]}"
}
# posix_cross_build DIR: DIR is build/test-linux-ARCH.
posix_cross_build() {
  local dir=$1 arch gconv
  arch=${dir##*-}
  gconv=$(echo "$libcs/libc6_$arch"/usr/lib/*/gconv)
  step "POSIX cross build and unit tests ($arch, under qemu-user)"
  build_and_test "$dir" test -DCMAKE_TOOLCHAIN_FILE="$(linux_toolchain "$arch")" \
    -DSIZEMOD_TARGET_GCONV="$gconv"
}

# The POSIX program with g++ and clang++, warnings as errors; with the
# first, the end-to-end tests of every cross build: the Windows programs'
# under Wine, the POSIX programs' under their emulators.
posix_builds() {
  local cxx extra
  for cxx in g++ clang++; do
    extra=()
    [ "$cxx" = g++ ] && extra=(-DSIZEMOD_WINDOWS_BUILDS="$(IFS=';'; echo "${windows_dirs[*]}")"
      -DSIZEMOD_POSIX_BUILDS="$(IFS=';'; echo "${posix_dirs[*]}")")
    step "POSIX build and tests ($cxx)"
    build_and_test "build/test-$cxx" test -DCMAKE_CXX_COMPILER="$cxx" "${extra[@]}"
  done
}

# Every package built, then each installed and checked (the POSIX ones in a
# scratch root, the .msi files under Wine).
packages() {
  step "packages"
  bash cmake/scripts/package.sh
  bash tests/package_test.sh dist
}

reproducible_packages() {
  if [ "$reproducible" = 0 ]; then
    skip "reproducible packages" "SIZEMOD_REPRODUCIBLE=0"
    return
  fi
  step "reproducible packages (dist/ and one more build in a folder of another depth)"
  bash tests/reproducible.sh
}

# The packages built twice more, signed with a throwaway key in a file and
# on a throwaway token, and checked; each signed program, the tested one with
# a signature added, starts once under Wine.
signed_packages() {
  if [ "$signing" = 0 ]; then
    skip "signed packages" "SIZEMOD_SIGNING=0"
    return
  fi
  step "signed packages (a throwaway key in a file and on a token: verified, tampered, installed, started under Wine)"
  bash tests/sign_test.sh dist
}

# AddressSanitizer + UndefinedBehaviorSanitizer: the tests; fuzzing then
# runs on this build.
sanitizers() {
  step "sanitizer build and tests (clang++, address + undefined)"
  LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0 \
    build_and_test "$san" test -DCMAKE_CXX_COMPILER=clang++ -DSIZEMOD_FUZZ=ON -DSIZEMOD_STATIC=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
}

# The three fuzz targets at once, each with its own corpus copy and log, each
# bounded: libFuzzer stops at -max_total_time, and timeout ends one that a
# slow input holds past it. Any finding (a crash, a sanitizer report, a
# failed property, a timeout) fails the run.
fuzzing() {
  local targets=(arg_split command_line format) target corpus log i found=0
  # Each target counts as a suite of its own, below.
  heading fuzzing "fuzzing ${targets[*]} at once, ${fuzz_seconds}s each"
  for target in "${targets[@]}"; do
    corpus=$san/fuzz-corpus-$target
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp tests/fuzz/corpus/"$target"/* "$corpus"/
    timeout -k 10 $((fuzz_seconds + 120)) "$san/tests/fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" \
      -timeout=30 -print_final_stats=1 -artifact_prefix="$san/fuzz-$target-" "$corpus" \
      >"$san/fuzz-$target.log" 2>&1 &
    fuzz_pids+=($!)
  done
  for i in "${!targets[@]}"; do
    target=${targets[i]}
    log=$san/fuzz-$target.log
    if wait "${fuzz_pids[i]}"; then
      suites=$((suites + 1))
      echo "fuzz_$target: $(grep -E '^(Done|stat::number_of_executed_units)' "$log" | paste -sd ' ')"
    else
      echo "--- fuzz_$target, the last 40 lines of $log:"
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
  if [ "$coverage" = 0 ]; then
    skip "coverage" "SIZEMOD_COVERAGE=0"
    return
  fi
  local cov=build/test-coverage
  step "coverage (g++ --coverage)"
  build_and_test "$cov" test -DSIZEMOD_COVERAGE=ON -DSIZEMOD_STATIC=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
  gcovr -r . --filter 'src/' "$cov"
  gcovr -r . --filter 'src/' --branches "$cov"
}

# The bare root's verdict: its whole log on a failure.
fresh_machine_verdict() {
  [ -n "$fresh_pid" ] || return 0
  local status=0
  wait "$fresh_pid" || status=$?
  fresh_pid=""
  if [ "$status" = 3 ] && [ "$in_ci" = 0 ]; then
    # Asked for, but this machine cannot make a root: not a fault of the tree.
    skip "fresh machine" "$(tail -n 1 "$fresh_log")"
    return
  fi
  step "fresh machine (debootstrap, the README's two commands)"
  cat "$fresh_log"
  if [ "$status" -ne 0 ]; then
    echo "fresh machine test failed (exit $status); its log: $fresh_log"
    exit 1
  fi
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
}

main() {
  install_needed
  fresh_machine_start
  shell_scripts
  cross_builds
  posix_builds
  packages
  reproducible_packages
  signed_packages
  sanitizers
  fuzzing
  coverage
  fresh_machine_verdict
  summary
}
if [ "${1:-}" = --leg ]; then
  jobs=$SIZEMOD_LEG_JOBS
  SECONDS=$SIZEMOD_LEG_AT  # the run's time, in the leg's headings too
  "${@:2}"
  echo "($2 $(basename "$3"): $((SECONDS - SIZEMOD_LEG_AT)) s)"
else
  main
fi
