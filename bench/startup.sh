#!/usr/bin/env bash
# Start-up cost and footprint of sizemod next to the cheapest processes the
# platform can start. Prints figures; asserts nothing (these machines are
# shared: compare the ratios measured within one run).
#   bash bench/startup.sh        (RUNS=500 WINE_RUNS=100 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-500}
wine_runs=${WINE_RUNS:-100}
jobs=$(nproc 2>/dev/null || echo 2)

bash cmake/scripts/ensure_packages.sh cmake g++ hyperfine valgrind time g++-mingw-w64-x86-64 \
  g++-mingw-w64-i686 wine wine64 wine32:i386 locales

# shellcheck source=cmake/scripts/windows_arch.sh
source cmake/scripts/windows_arch.sh
work=$(mktemp -d /tmp/sizemod-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# --- Builds: the tool for both platforms, and the two floors --------------
# Every program is linked straight into the same folder, so that the file
# system and the page cache treat them alike: peak RSS counts the file pages
# a process maps, and a file that was copied maps more of them than one the
# linker just wrote.
# The Windows programs go to a folder per architecture.
for platform in posix x86_64 x86; do
  out=$work
  args=(-DCMAKE_BUILD_TYPE=Release -DSIZEMOD_TESTS=OFF)
  if [ $platform != posix ]; then
    out=$work/$platform
    args+=(-DCMAKE_TOOLCHAIN_FILE="$(mingw_toolchain $platform)")
  fi
  rm -rf "build/bench-$platform"
  cmake -S . -B "build/bench-$platform" "${args[@]}" -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$out" >/dev/null
  cmake --build "build/bench-$platform" -j "$jobs" >/dev/null
done
tool=$work/sizemod
printf 'int main(void) { return 0; }\n' >"$work/floor.c"
gcc -O2 -static -s "$work/floor.c" -o "$work/floor"
for arch in x86_64 x86; do
  "$(mingw_triple $arch)-gcc" -O2 -static -s "$work/floor.c" -o "$work/$arch/empty.exe"
done

# --- Inputs ---------------------------------------------------------------
cd "$work"
head -c 2048 /dev/zero >data.bin
truncate -s 0 zero.bin
truncate -s 4294967296 g4.bin
truncate -s 1099511627776 t1.bin
mkdir many
(cd many && seq 1 100000 | xargs touch && head -c 2048 /dev/zero >zzz-last.bin)

# median_ms COMMAND...: median wall time in milliseconds over $runs runs.
# A run that exits non-zero (a size that does not divide) counts like any other.
median_ms() {
  hyperfine -N -i --runs "$runs" --warmup 20 --export-json "$work/h.json" "$(printf '%q ' "$@")" \
    >/dev/null 2>&1
  sed -n 's/.*"median": *\([0-9.e+-]*\).*/\1/p' "$work/h.json" | head -n 1 | awk '{printf "%.4f", $1 * 1000}'
}
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
# Peak RSS, the least of 20 runs: how many file pages the kernel maps around
# each fault depends on the page cache, and moves the figure by up to 100 KiB
# from run to run for any static program, the floor included.
peak_kib() {
  for _ in $(seq 20); do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; done | sort -n | head -n 1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "met" : "NOT met" }'; }

echo "== POSIX, on a 2048-byte file with -512 ($runs runs each, median wall time)"
floor_ms=$(median_ms "$work/floor")
printf '%-34s %10s %8s %14s %9s %10s\n' command "median ms" "x floor" instructions "peak KiB" "size B"
sizemod_ms=$(median_ms "$tool" -512 data.bin)
true_ms=$(median_ms /bin/true)
stat_ms=$(median_ms /usr/bin/stat -c %s data.bin)
# shellcheck disable=SC2016  # the inner shell expands it
shell_ms=$(median_ms /bin/sh -c 's=$(stat -c %s data.bin); [ $((s % 512)) -eq 0 ]')
sizemod_ins=$(instructions "$tool" -512 data.bin)
floor_ins=$(instructions "$work/floor")
true_ins=$(instructions /bin/true)
line() { printf '%-34s %10s %8s %14s %9s %10s\n' "$@"; }
sizemod_rss=$(peak_kib "$tool" -512 data.bin)
floor_rss=$(peak_kib "$work/floor")
line "sizemod -512 data.bin" "$sizemod_ms" "$(ratio "$sizemod_ms" "$floor_ms")" "$sizemod_ins" \
  "$sizemod_rss" "$(stat -c %s "$tool")"
line "floor (static C, main returns 0)" "$floor_ms" "1.000" "$floor_ins" "$floor_rss" \
  "$(stat -c %s "$work/floor")"
line "/bin/true" "$true_ms" "$(ratio "$true_ms" "$floor_ms")" "$true_ins" "$(peak_kib /bin/true)" \
  "$(stat -c %s /bin/true)"
line "stat -c %s data.bin" "$stat_ms" "$(ratio "$stat_ms" "$floor_ms")" - - -
line "sh: stat and \$(( ))" "$shell_ms" "$(ratio "$shell_ms" "$floor_ms")" - - -
echo
echo "targets (bench/README.md, Targets: what each is and where it comes from):"
echo "  wall <= 1.10 x floor:         $(ratio "$sizemod_ms" "$floor_ms") x   $(verdict "$(ratio "$sizemod_ms" "$floor_ms")" 1.10)"
echo "  >= 2 x faster than stat:      $(ratio "$stat_ms" "$sizemod_ms") x (the floor: $(ratio "$stat_ms" "$floor_ms") x)   $(verdict 2 "$(ratio "$stat_ms" "$sizemod_ms")")"
echo "  instructions <= floor+20000:  +$((sizemod_ins - floor_ins))   $(verdict $((sizemod_ins - floor_ins)) 20000)"
echo "  peak RSS <= floor+52 KiB:     +$((sizemod_rss - floor_rss)) KiB ($sizemod_rss against $floor_rss)   $(verdict $((sizemod_rss - floor_rss)) 52)"
echo
echo "== POSIX, the cost against the work (-4096; wall times are noisy, instructions are not)"
printf '  %-40s %10s %14s\n' file "median ms" instructions
for f in data.bin zero.bin g4.bin t1.bin many/zzz-last.bin; do
  printf '  %-40s %10s %14s\n' "$f ($(stat -c %s "$f") bytes)" "$(median_ms "$tool" -4096 "$f")" \
    "$(instructions "$tool" -4096 "$f")"
done
echo "  (many/ holds 100,001 entries)"

echo
echo "== POSIX, the locale's code set: from the name, or asked of the system (-512 data.bin)"
mkdir "$work/locales"
localedef -i ja_JP -f EUC-JP "$work/locales/ja_JP" >/dev/null 2>&1 || [ -d "$work/locales/ja_JP" ]
printf '  %-52s %14s\n' setting instructions
for setting in LANG=ja_JP.eucJP LANG=ja_JP LANG=japanese LC_ALL=xx_XX; do
  case $setting in
    *.eucJP) why="the name says EUC-JP" ;;
    LC_ALL=*) why="asked, no such locale" ;;
    *) why="asked: EUC-JP" ;;
  esac
  printf '  %-52s %14s\n' "$setting ($why)" \
    "$({ export LOCPATH="$work/locales" LC_ALL='' LC_CTYPE='' "${setting?}"; } 2>/dev/null &&
      instructions "$tool" -512 data.bin)"
done

echo
echo "== Windows programs under Wine (code page 932, wineserver kept up, $wine_runs runs)"
# All four in one hyperfine run, inside one Wine prefix with its server kept up.
"$root/tests/win/with_wine.sh" "$work/locales" ja_JP.UTF-8 hyperfine -N -i --runs "$wine_runs" \
  --warmup 20 --export-json "$work/wine.json" \
  "wine $work/x86_64/sizemod.exe -512 data.bin" "wine $work/x86_64/empty.exe" \
  "wine $work/x86/sizemod.exe -512 data.bin" "wine $work/x86/empty.exe" >/dev/null 2>&1
mapfile -t medians < <(sed -n 's/.*"median": *\([0-9.e+-]*\).*/\1/p' "$work/wine.json" |
  awk '{printf "%.4f\n", $1 * 1000}')
printf '  %-8s %12s %12s %8s %10s  %s\n' arch "sizemod ms" "empty ms" ratio "size B" imports
i=0
for arch in x86_64 x86; do
  exe=$work/$arch/sizemod.exe
  exe_ms=${medians[i]}
  empty_ms=${medians[i + 1]}
  i=$((i + 2))
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')
  printf '  %-8s %12s %12s %8s %10s  %s\n' "$arch" "$exe_ms" "$empty_ms" "$(ratio "$exe_ms" "$empty_ms")" \
    "$(stat -c %s "$exe")" "$imports"
  echo "    targets: wall <= 1.05 x empty: $(verdict "$(ratio "$exe_ms" "$empty_ms")" 1.05);" \
    ".exe <= 64 KiB: $(verdict "$(stat -c %s "$exe")" 65536)"
done
