#!/usr/bin/env bash
# package_test.sh DIST: installs each POSIX package from DIST into a scratch
# root, runs the installed program and renders its man page; checks what the
# Windows .zip holds.
set -euo pipefail
dist=$(cd "$1" && pwd)
scratch=$(mktemp -d /tmp/sizemod-packages.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
head -c 2048 /dev/zero >"$scratch/data.bin"
expected=$(printf '対象ファイルサイズ 2048bytes/レコードサイズ 512bytes\nReturnCode(0)\n' |
  iconv -f UTF-8 -t CP932 | sed 's/$/\r/' | od -An -tx1)

check_install() {  # check_install NAME PREFIX
  local name=$1 prefix=$2
  local got status=0
  got=$("$prefix/bin/sizemod" -512 "$scratch/data.bin" 2>&1 >/dev/null | od -An -tx1) || status=$?
  [ "$status" -eq 0 ] || { echo "$name: exit code $status"; return 1; }
  [ "$got" = "$expected" ] || { echo "$name: unexpected output"; return 1; }
  local page=$prefix/share/man/man1/sizemod.1
  [ -f "$page" ] || { echo "$name: no man page"; return 1; }
  local warnings
  warnings=$(groff -ww -z -man "$page" 2>&1)
  [ -z "$warnings" ] || { echo "$name: man page warnings: $warnings"; return 1; }
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q 'EXIT STATUS' || { echo "$name: man -l"; return 1; }
  [ -f "$prefix/share/doc/sizemod/README.md" ] || { echo "$name: no README"; return 1; }
  echo "$name: installed and ran"
}

tgz=$(ls "$dist"/sizemod-*-Linux-*.tar.gz)
mkdir "$scratch/tgz"
tar -xzf "$tgz" -C "$scratch/tgz"
check_install "$(basename "$tgz")" "$(ls -d "$scratch"/tgz/sizemod-*)"

deb=$(ls "$dist"/sizemod_*.deb)
dpkg-deb -x "$deb" "$scratch/deb"
[ "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" = "Package: sizemod Version: 1.0 " ] ||
  { echo "$(basename "$deb"): control fields"; exit 1; }
check_install "$(basename "$deb")" "$scratch/deb/usr"

zip=$(ls "$dist"/sizemod-*-windows-x86_64.zip)
listing=$(unzip -Z1 "$zip" | sed 's|^[^/]*/||' | grep -v '/$' | sort | tr '\n' ' ')
[ "$listing" = "README.md bin/sizemod.exe " ] || { echo "$(basename "$zip") holds: $listing"; exit 1; }
echo "$(basename "$zip"): holds $listing"
