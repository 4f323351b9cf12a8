#!/usr/bin/env bash
# Builds sizemod and runs every test suite the project has. Installs what the
# tests need (Debian packages) when it is missing. Usage: bash tests/run_all.sh
#
# The fresh-machine test (tests/fresh_machine.sh: the README's set-up in a
# bare Debian root) runs in CI (CI set and non-empty) or when asked with
# SIZEMOD_FRESH_MACHINE=1 (any value but 0); SIZEMOD_FRESH_MACHINE=0 turns
# it off even in CI (the bare root's own run has it so).
# Elsewhere it is skipped with one line saying so. Asked for outside CI on a
# machine that cannot make a root (no root or sudo, no right to mount), it is
# skipped with the reason; in CI that fails the run, as CI proves the set-up.
# The other knobs, which the bare root uses to run the light form of this:
#   SIZEMOD_FUZZ_SECONDS   seconds of fuzzing per target (default 60)
#   SIZEMOD_COVERAGE=0     no coverage build
#   SIZEMOD_REPRODUCIBLE=0 no second package build to compare with dist/
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)

suites=0
skipped=()
step() {
  suites=$((suites + 1))
  printf '\n=== %s\n' "$*"
}
skip() {  # skip NAME WHY: one line for a step this run leaves out
  skipped+=("$1")
  printf '\n=== %s: skipped (%s)\n' "$1" "$2"
}

# In CI: CI set to anything but "", "false" or "0", as CI services set it.
case "${CI:-}" in "" | false | 0) in_ci=0 ;; *) in_ci=1 ;; esac
fresh=${SIZEMOD_FRESH_MACHINE:-}
[ -n "$fresh" ] || fresh=$in_ci
[ "$fresh" = 0 ] || fresh=1
coverage=${SIZEMOD_COVERAGE:-1}
reproducible=${SIZEMOD_REPRODUCIBLE:-1}

# --- What the tests need -------------------------------------------------
needed=(cmake make g++ clang libclang-rt-14-dev libgtest-dev locales libc-l10n strace
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 wine32:i386 groff-base man-db unzip zip
  lintian)
[ "$coverage" = 0 ] || needed+=(gcovr)
bash cmake/ensure_packages.sh "${needed[@]}"

# Background jobs (the bare root, the fuzzers) end with this run, however it
# ends. The bare root runs in a session of its own, so that ending it ends
# all of it (its own exit trap then unmounts and removes the root).
fresh_pid=""
fuzz_pids=()
end_background() {
  local pid
  [ -z "$fresh_pid" ] || kill -- -"$fresh_pid" 2>/dev/null || true
  for pid in "${fuzz_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap end_background EXIT

# --- A bare Debian root, running the README's set-up commands: in the ---------
# --- background from here, awaited at the end (not inside that root itself) --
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

# --- The Windows program, x86_64 and x86, cross-built with MinGW-w64 --------
wins=()
for arch in x86_64 x86; do
  win=$root/build/test-windows-$arch
  toolchain=cmake/mingw-w64-$([ $arch = x86 ] && echo i686 || echo x86_64).cmake
  step "Windows cross build ($arch)"
  cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSIZEMOD_WERROR=ON -DSIZEMOD_TESTS=ON \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$win" -j "$jobs"
  wins+=("$win")
  # The test build that looks every path up in the extended-length form.
  step "Windows cross build ($arch), extended-length form for every path"
  ext=$root/build/test-windows-extended-$arch
  cmake -S . -B "$ext" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSIZEMOD_WERROR=ON -DSIZEMOD_TESTS=ON \
    -DSIZEMOD_EXTENDED_PATHS_ALWAYS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$ext" -j "$jobs"
  wins+=("$ext")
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

if [ "$reproducible" = 0 ]; then
  skip "reproducible packages" "SIZEMOD_REPRODUCIBLE=0"
else
  step "reproducible packages (dist/ and one more build in a folder of another depth)"
  bash tests/reproducible.sh
fi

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

# The three targets at once, each with its own corpus copy and log, each
# bounded: libFuzzer stops at -max_total_time, and timeout ends one that a
# slow input holds past it. Any finding (a crash, a sanitizer report, a
# failed property, a timeout) exits non-zero.
seconds=${SIZEMOD_FUZZ_SECONDS:-60}
targets=(arg_split command_line format)
printf '\n=== fuzzing %s at once, %ss each\n' "${targets[*]}" "$seconds"
for target in "${targets[@]}"; do
  corpus=$san/fuzz-corpus-$target
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp tests/fuzz/corpus/"$target"/* "$corpus"/
  timeout -k 10 $((seconds + 120)) "$san/tests/fuzz/fuzz_$target" -max_total_time="$seconds" \
    -timeout=30 -print_final_stats=1 -artifact_prefix="$san/fuzz-$target-" "$corpus" \
    >"$san/fuzz-$target.log" 2>&1 &
  fuzz_pids+=($!)
done
found=0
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

# --- Line and branch coverage of src/ from the unit and end-to-end tests ----
if [ "$coverage" = 0 ]; then
  skip "coverage" "SIZEMOD_COVERAGE=0"
else
  cov=build/test-coverage
  step "coverage (g++ --coverage)"
  cmake -S . -B "$cov" -DSIZEMOD_TESTS=ON -DSIZEMOD_COVERAGE=ON -DSIZEMOD_STATIC=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$cov" -j "$jobs"
  find "$cov" -name '*.gcda' -delete
  ctest --test-dir "$cov" --timeout 900 -j "$jobs" >/dev/null
  gcovr -r . --filter 'src/' "$cov"
  gcovr -r . --filter 'src/' --branches "$cov"
fi

# --- The bare root's verdict: its whole log on a failure ------------------
if [ -n "$fresh_pid" ]; then
  status=0
  wait "$fresh_pid" || status=$?
  fresh_pid=""
  if [ "$status" = 3 ] && [ "$in_ci" = 0 ]; then
    # Asked for, but this machine cannot make a root: not a fault of the tree.
    skip "fresh machine" "$(tail -n 1 "$fresh_log")"
  else
    step "fresh machine (debootstrap, the README's two commands)"
    cat "$fresh_log"
    if [ "$status" -ne 0 ]; then
      echo "fresh machine test failed (exit $status); its log: $fresh_log"
      exit 1
    fi
  fi
fi

# Every step above stops the run on a failure, so reaching here means all
# that ran passed.
if ((${#skipped[@]})); then
  list=$(printf '%s, ' "${skipped[@]}")
  printf '\nsuites: %d passed, 0 failed; skipped: %s\n' "$suites" "${list%, }"
else
  printf '\nsuites: %d passed, 0 failed\n' "$suites"
fi
