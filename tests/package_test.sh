#!/usr/bin/env bash
# package_test.sh DIST [BUILD]: checks every package in DIST. lintian passes
# the .deb with no error and no warning; each POSIX package, installed into a
# scratch root, runs and holds the licence, both READMEs and both man pages,
# free of groff warnings and of the version (tests/man_render.sh renders
# them); each Windows .zip holds exactly the program and its documents.
# Every package and the Debian changelog's latest entry are of the version in
# BUILD/version.txt, which configuring writes from project(VERSION); BUILD is
# cmake/package.sh's POSIX build by default.
set -euo pipefail
dist=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
version_file=${2:-$root/build/package-posix}/version.txt
[ -f "$version_file" ] || {
  echo "no $version_file: build the packages with cmake/package.sh first"
  exit 1
}
version=$(cat "$version_file")
scratch=$(mktemp -d /tmp/sizemod-packages.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
head -c 2048 /dev/zero >"$scratch/data.bin"
# The answer as a UTF-8 terminal has it, and as the Windows program writes it
# (under a Shift_JIS locale).
answer='対象ファイルサイズ 2048bytes/レコードサイズ 512bytes\nReturnCode(0)\n'
expected_utf8=$(printf "$answer" | od -An -tx1)
expected_sjis=$(printf "$answer" | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' | od -An -tx1)
fail() {
  echo "$*"
  exit 1
}

check_page() {  # check_page NAME PAGE
  local name=$1 page=$2 title warnings
  [ -f "$page" ] || fail "$name: no $page"
  # The whole page is read (sed, not grep -q), so that zcat never meets a
  # closed pipe.
  title=$(zcat -f "$page" | sed -n '/^\.TH /p')
  [[ "$title" == ".TH SIZEMOD 1 "*" \"sizemod $version\" "* ]] ||
    fail "$name: $page: the title line is not of version $version: $title"
  warnings=$(zcat -f "$page" | groff -K utf8 -T utf8 -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$name: $page: groff warnings: $warnings"
}

check_install() {  # check_install NAME PREFIX DOCDIR MANSUFFIX
  local name=$1 prefix=$2 doc=$3 suffix=$4 got status=0
  got=$(LC_ALL=C.UTF-8 "$prefix/bin/sizemod" -512 "$scratch/data.bin" 2>&1 >/dev/null | od -An -tx1) ||
    status=$?
  [ "$status" -eq 0 ] || fail "$name: exit code $status"
  [ "$got" = "$expected_utf8" ] || fail "$name: unexpected output under C.UTF-8"
  got=$(LC_ALL=ja_JP.SJIS "$prefix/bin/sizemod" -512 "$scratch/data.bin" 2>&1 >/dev/null | od -An -tx1)
  [ "$got" = "$expected_sjis" ] || fail "$name: unexpected output under ja_JP.SJIS"
  check_page "$name" "$prefix/share/man/man1/sizemod.1$suffix"
  check_page "$name" "$prefix/share/man/ja/man1/sizemod.1$suffix"
  for f in README.md README.ja.md; do
    cmp -s "$doc/$f" "$root/$f" || fail "$name: $doc/$f"
  done
  echo "$name: installed and ran; man pages and READMEs in place"
}

tgz=$(ls "$dist"/sizemod-"$version"-Linux-*.tar.gz)
mkdir "$scratch/tgz"
tar -xzf "$tgz" -C "$scratch/tgz"
prefix=$(ls -d "$scratch"/tgz/sizemod-*)
check_install "$(basename "$tgz")" "$prefix" "$prefix/share/doc/sizemod" ""
cmp -s "$prefix/share/doc/sizemod/LICENSE" "$root/LICENSE" || fail "$(basename "$tgz"): LICENSE"

deb=$(ls "$dist"/sizemod_"$version"_*.deb)
lint=$(lintian --allow-root "$deb" 2>&1) || true
echo "lintian: ${lint:-no tags}"
grep -E '^[EW]: ' <<<"$lint" && fail "$(basename "$deb"): lintian errors or warnings"
[ "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" = "Package: sizemod Version: $version " ] ||
  fail "$(basename "$deb"): control fields"
dpkg-deb -x "$deb" "$scratch/deb"
doc=$scratch/deb/usr/share/doc/sizemod
check_install "$(basename "$deb")" "$scratch/deb/usr" "$doc" .gz
# Debian's place for the licence: the copyright file, with the whole text.
grep -q '^License: Expat$' "$doc/copyright" || fail "$(basename "$deb"): copyright"
diff <(sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed -e 's/^ //' -e 's/^\.$//') \
  "$root/LICENSE" >/dev/null || fail "$(basename "$deb"): copyright lacks the licence"
# The changelog's latest entry is the project's version.
latest=$(zcat "$doc/changelog.gz" | sed -n 1p)
[[ "$latest" == "sizemod ($version) "* ]] ||
  fail "$(basename "$deb"): the changelog's latest entry is not $version: $latest"

for arch in x86_64 x86; do
  zip=$dist/sizemod-$version-windows-$arch.zip
  listing=$(unzip -Z1 "$zip" | sed 's|^[^/]*/||' | sort | tr '\n' ' ')
  [ "$listing" = "LICENSE README.ja.md README.md sizemod.exe " ] ||
    fail "$(basename "$zip") holds: $listing"
  mkdir "$scratch/$arch"
  unzip -q "$zip" -d "$scratch/$arch"
  exe=$(ls "$scratch/$arch"/*/sizemod.exe)
  format=$(x86_64-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p')
  [ "$format" = "$([ $arch = x86 ] && echo pei-i386 || echo pei-x86-64)" ] ||
    fail "$(basename "$zip"): $format"
  cmp -s "$(dirname "$exe")/LICENSE" "$root/LICENSE" || fail "$(basename "$zip"): LICENSE"
  echo "$(basename "$zip"): holds $listing($format)"
done
