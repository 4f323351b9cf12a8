#!/usr/bin/env bash
# notices_test.sh: what cmake/scripts/notices.sh reads of a linker's map.
# An archive member and a loaded object file of this machine's C library
# give the GNU C Library at the version dpkg-query gives libc6-dev's source,
# with the files named, and the .deb's Built-Using says so; the program's
# own objects (relative paths) and an archive the link took nothing from
# are no component. A file of a package whose licence the script does not
# know stops it with a line naming the package, so that no notice leaves
# out what a program holds, and so does a map it cannot read: none, one
# naming a file that is gone, or one naming no file of the system's
# libraries. The maps here hold only the lines read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/sizemod-notices.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$*"
  exit 1
}
# shellcheck source=cmake/scripts/notices.sh
source "$root/cmake/scripts/notices.sh"
libc=$(gcc -print-file-name=libc.a)
crt1=$(gcc -print-file-name=crt1.o)
stdcxx=$(gcc -print-file-name=libstdc++.a)
glibc=$(dpkg-query -W -f '${source:Version}' libc6-dev)

mkdir "$scratch/known" "$scratch/unknown"
cat >"$scratch/known/sizemod.map" <<MAP
Archive member included to satisfy reference by file (symbol)

$libc(libc-start.o)
                              $crt1 (__libc_start_main)
libsizemod_core.a(size_check.cpp.o)
                              CMakeFiles/sizemod.dir/src/main.cpp.o (check_size)

Discarded input sections

Linker script and memory map

LOAD $crt1
LOAD CMakeFiles/sizemod.dir/src/main.cpp.o
LOAD $stdcxx
LOAD $libc
MAP
components=$(program_components "$scratch/known")
[ "$(cut -f1-4,10 <<<"$components")" = "glibc	glibc	$glibc	LGPL-2.1-or-later	crt1.o,libc.a" ] ||
  fail "a map with libc.a and crt1.o gives: $components"
[ "$(built_using "$components")" = "glibc (= $glibc)" ] || fail "Built-Using: $(built_using "$components")"
echo "a map of libc.a and crt1.o: the GNU C Library $glibc, and no other component"

printf '%s\n' 'Linker script and memory map' '' "LOAD $crt1" 'LOAD /usr/bin/env' >"$scratch/unknown/sizemod.map"
said=$( (program_components "$scratch/unknown") 2>&1 >/dev/null) && fail "a file of coreutils did not stop it"
grep -q 'of the package coreutils, whose licence' <<<"$said" || fail "a file of coreutils: $said"
echo "a file of another package stops it: $said"

# Each unreadable map, and words of the line that says why.
mkdir "$scratch/none" "$scratch/gone" "$scratch/empty"
printf '%s\n' 'Linker script and memory map' '' "LOAD $crt1" 'LOAD /nonexistent/crti.o' >"$scratch/gone/sizemod.map"
printf '%s\n' 'Linker script and memory map' '' 'LOAD CMakeFiles/sizemod.dir/src/main.cpp.o' >"$scratch/empty/sizemod.map"
for case in "none|no sizemod.map" "gone|/nonexistent/crti.o" "empty|names no file"; do
  said=$( (program_components "$scratch/${case%%|*}") 2>&1 >/dev/null) && fail "a map, ${case%%|*}, did not stop it: $said"
  [[ $said == *"${case#*|}"* ]] || fail "a map, ${case%%|*}: $said"
done
echo "a map that is not there, names a file that is gone or no system file stops it"
