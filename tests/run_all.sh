#!/usr/bin/env bash
# Builds sizemod and runs every test suite the project has. Installs what the
# tests need (Debian packages) when it is missing. Usage: bash tests/run_all.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)

suites=0
step() {
  suites=$((suites + 1))
  printf '\n=== %s\n' "$*"
}

# --- What the tests need -------------------------------------------------
bash cmake/ensure_packages.sh cmake make g++ clang libclang-rt-14-dev libgtest-dev locales \
  libc-l10n strace gcovr g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 wine32:i386 \
  groff-base man-db unzip zip lintian

# --- A bare Debian root, running the README's set-up commands: in the ---------
# --- background from here, awaited at the end (not inside that root itself) --
fresh_pid=""
if [ -z "${SIZEMOD_IN_FRESH_MACHINE:-}" ]; then
  bash cmake/ensure_packages.sh debootstrap git
  mkdir -p build
  fresh_log=$root/build/fresh-machine.log
  # In a session of its own, so that a failed run here ends all of it (its
  # own exit trap then unmounts and removes the root).
  setsid bash tests/fresh_machine.sh >"$fresh_log" 2>&1 &
  fresh_pid=$!
  trap '[ -n "$fresh_pid" ] && kill -- -"$fresh_pid" 2>/dev/null; true' EXIT
fi

# --- The Windows program, x86_64 and x86, cross-built with MinGW-w64 --------
wins=()
for arch in x86_64 x86; do
  win=$root/build/test-windows-$arch
  toolchain=cmake/mingw-w64-$([ $arch = x86 ] && echo i686 || echo x86_64).cmake
  step "Windows cross build ($arch)"
  cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=$toolchain -DSIZEMOD_WERROR=ON -DSIZEMOD_TESTS=ON \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$win" -j "$jobs"
  wins+=("$win")
done

# --- The POSIX program with g++ and clang++, warnings as errors; the
# --- Windows program's end-to-end tests under Wine run with the first ----
for cxx in g++ clang++; do
  dir=build/test-$cxx
  extra=()
  [ "$cxx" = g++ ] && extra=(-DSIZEMOD_WINDOWS_BUILDS="$(IFS=';'; echo "${wins[*]}")")
  step "POSIX build and tests ($cxx)"
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" -DSIZEMOD_WERROR=ON -DSIZEMOD_TESTS=ON \
    -DCMAKE_BUILD_TYPE=Release "${extra[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$jobs"
done

# --- Packages: build them, install each POSIX one into a scratch root -----
step "packages"
bash cmake/package.sh
bash tests/package_test.sh dist

step "reproducible packages (dist/ and one more build in a folder of another depth)"
bash tests/reproducible.sh

# --- AddressSanitizer + UndefinedBehaviorSanitizer: the tests, then each ---
# --- fuzz target for a bounded time (SIZEMOD_FUZZ_SECONDS, default 60) ------
san=build/test-sanitizers
step "sanitizer build and tests (clang++, address + undefined)"
cmake -S . -B "$san" -DCMAKE_CXX_COMPILER=clang++ -DSIZEMOD_WERROR=ON -DSIZEMOD_TESTS=ON -DSIZEMOD_FUZZ=ON \
  -DSIZEMOD_STATIC=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  >/dev/null
cmake --build "$san" -j "$jobs"
LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0 \
  ctest --test-dir "$san" --output-on-failure --timeout 900 -j "$jobs"

seconds=${SIZEMOD_FUZZ_SECONDS:-60}
for target in arg_split command_line format; do
  step "fuzzing $target for ${seconds}s"
  corpus=$(mktemp -d)
  cp tests/fuzz/corpus/$target/* "$corpus"/
  # Any finding (a crash, a sanitizer report, a failed property) exits non-zero.
  log=$san/fuzz-$target.log
  if ! "$san/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$san/fuzz-$target-" "$corpus" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$target found a fault; the input is kept beside $log"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$log"
  rm -rf "$corpus"
done

# --- Line and branch coverage of src/ from the unit and end-to-end tests ----
cov=build/test-coverage
step "coverage (g++ --coverage)"
cmake -S . -B "$cov" -DSIZEMOD_TESTS=ON -DSIZEMOD_COVERAGE=ON -DSIZEMOD_STATIC=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$cov" -j "$jobs"
find "$cov" -name '*.gcda' -delete
ctest --test-dir "$cov" --timeout 900 -j "$jobs" >/dev/null
gcovr -r . --filter 'src/' "$cov"
gcovr -r . --filter 'src/' --branches "$cov"

if [ -n "$fresh_pid" ]; then
  step "fresh machine (debootstrap, the README's two commands)"
  status=0
  wait "$fresh_pid" || status=$?
  fresh_pid=""
  grep -E '^(===|bare root|command|exit code|reproducible|suites)' "$fresh_log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$fresh_log"
    echo "fresh machine test failed"
    exit 1
  fi
fi

# Every step above stops the run on a failure, so reaching here means all passed.
printf '\nsuites: %d passed, 0 failed\n' "$suites"
