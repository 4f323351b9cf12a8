#!/usr/bin/env bash
# batch_loop.sh ROOT EXE LOCALE_DIR: the batch file README.md shows for
# checking many files runs as written under Wine's cmd.exe, with EXE as
# sizemod.exe: in a folder of .dat files it names exactly the ones it
# refuses (an empty file, one that is not whole records) and passes over a
# folder, whatever its name.
set -euo pipefail
root=$1 exe=$2 locales=$3
with_wine=$(cd "$(dirname "$0")" && pwd)/with_wine.sh
scratch=$(mktemp -d /tmp/sizemod-batch-loop.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
awk '/^    @echo off$/ { on = 1 } on && !/^    / { exit } on { print substr($0, 5) "\r" }' "$root/README.md" \
  >"$scratch/loop.bat"
[ -s "$scratch/loop.bat" ] || {
  echo "README.md: no batch file that begins with @echo off"
  exit 1
}
cp "$exe" "$scratch/sizemod.exe"
mkdir "$scratch/sub.dat"
head -c 2048 /dev/zero >"$scratch/good.dat"
head -c 512 /dev/zero >"$scratch/two words.dat"
head -c 1000 /dev/zero >"$scratch/bad.dat"
: >"$scratch/empty.dat"
got=$(cd "$scratch" && timeout 120 "$with_wine" "$locales" ja_JP.UTF-8 \
  wine cmd /c loop.bat </dev/null 2>&1 | tr -d '\r') || true
expected=$(printf '%s: refused\n' bad.dat empty.dat)
if [ "$got" != "$expected" ]; then
  printf 'the batch loop printed\n%s\nwhere README.md says it prints\n%s\n' "$got" "$expected"
  exit 1
fi
echo "README.md's batch loop refuses bad.dat and empty.dat under Wine, and no other"
