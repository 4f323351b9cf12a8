#!/usr/bin/env bash
# package_test.sh DIST [BUILD...]: checks every package in DIST. lintian passes
# the .deb and rpmlint the RPM with no error and no warning; each POSIX
# package, installed into a scratch root (the RPM by rpm itself), runs and
# holds the licence, both READMEs and both install documents (in doc/
# beside the READMEs, as in the source tree, so that every relative link of
# theirs resolves there, or says where its file is instead), the examples
# (the shell one executable,
# as its usage line runs it) and both man pages, free of groff warnings and
# of the version (tests/man_render.sh renders them); the
# .deb's and the RPM's descriptions say the encodings the program writes;
# each Windows .zip holds exactly the
# program, its documents and the examples; each .msi, under Wine in a
# prefix of its own, installs into Program Files and onto the system's PATH,
# where a new cmd finds the program, once however often it is installed or
# upgraded, and uninstalls without a trace; SHA256SUMS covers every package
# (SHA256SUMS.asc, its signature in a signed build, aside) and sha256sum -c
# passes. Each way doc/INSTALL.md and INSTALL.ja.md give to install sizemod
# and remove it (the tar.gz, cmake --install, apt and dnf), its lines run
# as written on a scratch root (the tar.gz's and cmake's again with sudo in
# front), leaves that root's tree as it was before the install. Every package and the Debian changelog's latest
# entry are of the version in version.txt of the POSIX build, which
# configuring writes from project(VERSION). The BUILDs are those DIST was
# made from, named as they were to cmake/scripts/package.sh; for any target
# with none named, that of package.sh's own, build/package-TARGET.
# Each package names the licences of what its program holds: the .deb's
# copyright file and Built-Using (glibc at the version this machine's C
# library, or cross C library, is of, as dpkg-query says), the RPM's
# License, and THIRD-PARTY-NOTICES beside LICENSE in the others, with the
# licence texts that travel with the program; the bill of materials is
# SPDX 2.3 and lists them (tests/spdx_check.py).
set -euo pipefail
dist=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=cmake/scripts/package_builds.sh
source "$root/cmake/scripts/package_builds.sh"
package_builds_who=tests/package_test.sh
package_builds_take "${@:2}"
version_file=$(package_build_dir posix)/version.txt
[ -f "$version_file" ] || {
  echo "no $version_file: name the builds $1 was made from, as to cmake/scripts/package.sh, or build the packages with it first"
  exit 1
}
version=$(cat "$version_file")
scratch=$(mktemp -d /tmp/sizemod-packages.XXXXXX)
# restore_manifest: the build that cmake --install wrote its list of files
# into (manifest_build) as it was: its own list, or none.
manifest_build=""
restore_manifest() {
  [ -n "$manifest_build" ] || return 0
  if [ -e "$scratch/manifest" ]; then
    mv "$scratch/manifest" "$manifest_build/install_manifest.txt"
  else
    rm -f "$manifest_build/install_manifest.txt"
  fi
  manifest_build=""
}

# The Wine runs in the background end with this test, however it ends: each
# is a timeout, which passes the signal on to all it started, at once (the
# exit trap of tests/win/with_wine.sh then ends its Wine server and removes
# its prefix; a second signal would cut that short).
pids=()
cleanup() {
  local pid prefix
  restore_manifest
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait
  # Ended while a prefix was being made, with_wine.sh may leave its Wine
  # server up: any server of this test's (its LOCPATH is this scratch
  # folder) is ended here, and its prefix removed.
  for pid in $(pgrep -x wineserver64; pgrep -x wineserver); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "LOCPATH=$scratch" || continue
    prefix=$({ tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | sed -n 's/^WINEPREFIX=//p')
    [ -n "$prefix" ] || continue
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
head -c 2048 /dev/zero >"$scratch/data.bin"
# The answer as a UTF-8 terminal has it, and as the Windows program writes it
# (under a Shift_JIS locale).
answer='対象ファイルサイズ 2048bytes/レコードサイズ 512bytes\nReturnCode(0)\n'
expected_utf8=$(printf '%b' "$answer" | od -An -tx1)
expected_sjis=$(printf '%b' "$answer" | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' | od -An -tx1)
# The example files, as every package must hold them.
mapfile -t examples < <(cd "$root/examples" && find . -type f | sed 's|^\./||' | sort)
fail() {
  echo "$*"
  exit 1
}

# glibc_version DEB-ARCH: the version of the GNU C Library the program for
# DEB-ARCH is linked with, as this machine's packages say: that of
# libc6-dev's source, or, for a cross architecture, the glibc its cross C
# library's Built-Using names.
glibc_version() {
  if [ "$1" = "$(dpkg --print-architecture)" ]; then
    dpkg-query -W -f '${source:Version}' libc6-dev
  else
    dpkg-query -W -f '${Built-Using}' "libc6-dev-$1-cross" | tr ',' '\n' | sed -n 's/^ *glibc (= \(.*\))$/\1/p'
  fi
}

# check_notices NAME FILE LICENCE NAMED TEXT...: FILE, a package's
# THIRD-PARTY-NOTICES, names LICENCE and NAMED (a component with its
# version), and holds each TEXT file whole.
check_notices() {
  local name=$1 file=$2 licence=$3 named=$4 text
  [ -f "$file" ] || fail "$name: no $file"
  grep -qF "licence: $licence" "$file" || fail "$name: $file does not name $licence"
  grep -qF -- "- $named " "$file" || fail "$name: $file does not name $named"
  for text in "${@:5}"; do
    python3 -c 'import sys; sys.exit(open(sys.argv[1]).read() not in open(sys.argv[2]).read())' "$text" "$file" ||
      fail "$name: $file does not hold $text"
  done
  echo "$name: THIRD-PARTY-NOTICES names $licence and $named, with ${*:5}"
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
  got=$(LC_ALL=C.UTF-8 "${runner[@]}" "$prefix/bin/sizemod" -512 "$scratch/data.bin" 2>&1 >/dev/null | od -An -tx1) ||
    status=$?
  [ "$status" -eq 0 ] || fail "$name: exit code $status"
  [ "$got" = "$expected_utf8" ] || fail "$name: unexpected output under C.UTF-8"
  got=$(LC_ALL=ja_JP.SJIS "${runner[@]}" "$prefix/bin/sizemod" -512 "$scratch/data.bin" 2>&1 >/dev/null | od -An -tx1)
  [ "$got" = "$expected_sjis" ] || fail "$name: unexpected output under ja_JP.SJIS"
  check_page "$name" "$prefix/share/man/man1/sizemod.1$suffix"
  check_page "$name" "$prefix/share/man/ja/man1/sizemod.1$suffix"
  check_documents "$name" "$doc"
  check_examples "$name" "$doc/examples"
  echo "$name: installed and ran; man pages, READMEs, install documents and examples in place"
}

# The documents every package holds, where the source tree has them: the
# READMEs, and the install documents in doc/ beside them.
documents=(README.md README.ja.md doc/INSTALL.md doc/INSTALL.ja.md)
# The files the documents link to that a package may keep elsewhere or not
# hold, each with the words one of which the linking paragraph must hold
# to say where it is instead: FILE (its path in the source tree)|WORDS...
unshipped_links=(
  # The developers' document is in the source tree only.
  "doc/DEVELOPING.md|source tree|ソースツリー"
  # The .deb carries the licence in its copyright file, the RPM in its
  # licences' folder (the README names both).
  "LICENSE|/usr/share/licenses/sizemod"
)
# check_documents NAME DIR: DIR, the folder of a package's READMEs, holds
# each of the documents as the source tree has it; each of their relative
# links resolves in the source tree, and in DIR too, unless it is to a file
# of unshipped_links and the paragraph that holds it says where that is.
check_documents() {
  local name=$1 dir=$2 f links link target entry words word said
  for f in "${documents[@]}"; do
    cmp -s "$dir/$f" "$root/$f" || fail "$name: $dir/$f is not $f"
    # Every link target but a web address or a heading of the same document;
    # each document has some, so none read is a fault of this reading.
    links=$(grep -o '\]([^)]*)' "$root/$f" | sed 's/^\](\(.*\))$/\1/' | grep -Ev '^([a-z]+:|#)' | sort -u) ||
      fail "$f: no link to a file read from it (grep, sed or sort failed, or its links are no longer written [text](target))"
    [ -n "$links" ] || fail "$f: no link to a file read from it"
    while IFS= read -r link; do
      target=$(realpath -m --relative-to="$root" "$root/$(dirname "$f")/${link%%#*}")
      [ -e "$root/$target" ] || fail "$f: its link to $link is to no file of the source tree"
      [ ! -e "$dir/$target" ] || continue
      said=""
      for entry in "${unshipped_links[@]}"; do
        [ "${entry%%|*}" = "$target" ] || continue
        IFS='|' read -ra words <<<"${entry#*|}"
        for word in "${words[@]}"; do
          awk -v RS= -v link="]($link)" 'index($0, link)' "$root/$f" | grep -F -- "$word" >/dev/null && said=1
        done
      done
      [ -n "$said" ] ||
        fail "$name: $f links to $link, which is not in the package, and does not say where it is instead"
    done <<<"$links"
  done
}

# signed_script FILE SOURCE: FILE is the PowerShell script SOURCE with a
# signature block after it, as a signed release holds it (tests/sign_test.sh
# checks the signature).
signed_script() {
  local size
  size=$(stat -c %s "$2")
  [[ $1 == *.ps1 ]] && cmp -s <(head -c "$size" "$1") "$2" &&
    [ "$(tail -c +$((size + 1)) "$1" | sed -n '2p;$p' | tr -d '\r')" = \
      $'# SIG # Begin signature block\n# SIG # End signature block' ]
}
check_examples() {  # check_examples NAME DIR: DIR holds examples/, as it is
  local name=$1 dir=$2 f
  [ "$(cd "$dir" && find . -type f | sed 's|^\./||' | sort)" = "$(printf '%s\n' "${examples[@]}")" ] ||
    fail "$name: $dir does not hold exactly the files of examples/"
  for f in "${examples[@]}"; do
    cmp -s "$dir/$f" "$root/examples/$f" || signed_script "$dir/$f" "$root/examples/$f" ||
      fail "$name: $dir/$f differs from examples/$f"
  done
}

# check_modes NAME LISTING: in LISTING, a package's list of files with each
# line's mode first and its path last, the shell example is executable by
# all, as its usage line runs it (./check_records.sh FILE), the others by none.
check_modes() {
  local name=$1 f want got
  for f in "${examples[@]}"; do
    case $f in *.sh) want=-rwxr-xr-x ;; *) want=-rw-r--r-- ;; esac
    got=$(awk -v f="/examples/$f" 'substr($NF, length($NF) - length(f) + 1) == f { print $1 }' <<<"$2")
    [ "$got" = "$want" ] || fail "$name: examples/$f has mode ${got:-(not listed)}, not $want"
  done
  echo "$name: the shell example is executable, the others are not"
}

# doc_line PATTERN: the one command of doc/INSTALL.md that PATTERN (grep -E)
# finds, in `code` or on an indented line, as both install documents give
# it.
doc_line() {
  local doc line="" got
  for doc in doc/INSTALL.md doc/INSTALL.ja.md; do
    got=$({ grep -o '`[^`]*`' "$root/$doc" | sed 's/^`\(.*\)`$/\1/' && sed -n 's/^    //p' "$root/$doc"; } |
      grep -E "$1" || true)
    # (Called in a command substitution: what fail says goes to the error stream.)
    [ "$(wc -l <<<"$got")" = 1 ] && [ -n "$got" ] || fail "$doc: not one command like $1: $got" >&2
    [ -z "$line" ] || [ "$got" = "$line" ] || fail "doc/INSTALL.md and $doc give different commands like $1" >&2
    line=$got
  done
  echo "$line"
}

# tree ROOT: every path under ROOT with its type, mode, owner and group,
# but what the package managers keep about what they installed.
tree() {
  (cd "$1" && find . -mindepth 1 \( -path './var/lib/dpkg/*' -o -path './var/lib/rpm/*' -o -path './var/lib/dnf/*' \
    -o -path './var/cache/*' -o -path './var/log/*' -o -path './etc/dnf/*' \) -prune -o -printf '%P %M %u %g\n' | sort)
}

# check_route NAME ROOT INSTALLED LINE...: the install document's LINEs, the
# first installing and the others removing, each run as written by
# route_line LINE (which the caller sets), leave ROOT's tree as it was
# before them, with INSTALLED, a path under ROOT, there in between.
check_route() {
  local name=$1 rroot=$2 installed=$3 before line
  shift 3
  before=$(tree "$rroot")
  route_line "$1" || fail "$name: $1: failed: $(cat "$scratch/route.log")"
  [ -e "$rroot$installed" ] || fail "$name: $1: no $installed"
  for line in "${@:2}"; do
    route_line "$line" || fail "$name: $line: failed: $(cat "$scratch/route.log")"
  done
  diff <(echo "$before") <(tree "$rroot") >"$scratch/route.diff" ||
    fail "$name: the tree after removing it is not the one before the install (< before, > after):"$'\n'"$(cat "$scratch/route.diff")"
  echo "$name: the install document's lines install it, and remove it, leaving the tree as it was before"
}

# The tar.gz and source routes: a scratch root whose usr/local holds bin,
# share and share/man, group-writable and setgid as Debian's are (so that a
# tar that set their mode would show), and nothing else, as Debian and
# Fedora hold them before anything is installed there. Each line runs with
# that usr/local for /usr/local (cmake --install given it as its prefix, so
# that the list of files it writes names them there), the package's name
# for the document's, and the POSIX build for the source folder's build.
check_usr_local_routes() {
  local tgz=$1 usr=$scratch/local-root/usr/local build
  local tar_install tar_remove cmake_install cmake_remove remove_dirs
  build=$(package_build_dir posix)
  # The document's lines are run by root, or with sudo: as root, or as root
  # of a user namespace of its own (as_root), whose tar keeps the folders'
  # setgid bits as root's does (a user's tar clears them).
  route_line() {
    (cd "$dist" && PATH="$route_path" "${as_root[@]}" bash -c "$route_prefix$(sed -e "s|sizemod-<version>-Linux-x86_64\.tar\.gz|$tgz|" -e "s|/usr/local|$usr|g" \
      -e "s|^cmake --install build\$|cmake --install $build --prefix $usr|" \
      -e "s| build/install_manifest| $build/install_manifest|" <<<"$1")") >"$scratch/route.log" 2>&1
  }
  local route_prefix="" route_path=$PATH fake=$scratch/as-sudo tool
  # The lines again with sudo in front, as a user with sudo types them: this
  # sudo marks what it runs, and rm, rmdir, mkdir and tar fail unmarked, as
  # they would in a root-owned /usr/local (a pipeline whose rm sudo does not
  # run fails so).
  mkdir -p "$fake"
  printf '#!/bin/sh\nSIZEMOD_TEST_SUDO=1 exec "$@"\n' >"$fake/sudo"
  for tool in rm rmdir mkdir tar; do
    printf '#!/bin/sh\n[ -n "$SIZEMOD_TEST_SUDO" ] || { echo "%s: run without sudo" >&2; exit 1; }\nexec %s "$@"\n' \
      "$tool" "$(command -v "$tool")" >"$fake/$tool"
  done
  chmod +x "$fake"/*
  rm -rf "$scratch/local-root"
  mkdir -p "$usr/bin" "$usr/share/man"
  chmod 2775 "$usr/bin" "$usr/share" "$usr/share/man"
  # (Assigned first: a failure in a command substitution that is an
  # argument would not stop the test.)
  tar_install=$(doc_line '^tar -xzf sizemod-<version>-Linux-x86_64\.tar\.gz ')
  tar_remove=$(doc_line "^sh -c 'tar -tzf sizemod-<version>-Linux-x86_64\\.tar\\.gz ")
  cmake_install=$(doc_line '^cmake --install build$')
  cmake_remove=$(doc_line '^xargs .* build/install_manifest\.txt$')
  remove_dirs=$(doc_line '^rmdir --ignore-fail-on-non-empty /usr/local/')
  check_route "$(basename "$tgz")" "$scratch/local-root" /usr/local/bin/sizemod "$tar_install" "$tar_remove" "$remove_dirs"
  # cmake --install writes its list into the build: the build's own, if it
  # had one, is put back after, however the test ends (restore_manifest).
  manifest_build=$build
  [ ! -e "$build/install_manifest.txt" ] || cp -p "$build/install_manifest.txt" "$scratch/manifest"
  check_route "cmake --install" "$scratch/local-root" /usr/local/bin/sizemod "$cmake_install" "$cmake_remove" "$remove_dirs"
  route_prefix="sudo " route_path=$fake:$PATH
  check_route "$(basename "$tgz"), with sudo" "$scratch/local-root" /usr/local/bin/sizemod "$tar_install" "$tar_remove" "$remove_dirs"
  check_route "cmake --install, with sudo" "$scratch/local-root" /usr/local/bin/sizemod "$cmake_install" "$cmake_remove" "$remove_dirs"
  restore_manifest
}

# The .deb and RPM routes: the document's apt and dnf lines, with the
# package's name for the document's, run by apt and dnf set to work on a
# scratch root (and to read nothing of this machine's configuration): a
# system's /usr, each folder the packages put theirs in holding another
# program's file, and the package managers' empty records. Both run as
# root, or as root of a user namespace of their own.
check_manager_routes() {
  local deb=$1 rpm=$2 mroot=$scratch/manager-root conf=$scratch/managers f
  local deb_install deb_remove rpm_install rpm_remove
  rm -rf "$mroot" "$conf"
  mkdir -p "$conf/bin" "$conf/parts" "$conf/apt/archives/partial" "$conf/lists/partial" "$conf/home"
  for f in usr/bin/other usr/share/doc/other/README usr/share/licenses/other/LICENSE \
    usr/share/man/man1/other.1 usr/share/man/ja/man1/other.1; do
    mkdir -p "$mroot/$(dirname "$f")"
    echo other >"$mroot/$f"
  done
  mkdir -p "$mroot/var/lib/dpkg/info" "$mroot/var/lib/dpkg/updates" "$mroot/var/lib/dpkg/triggers" \
    "$mroot/var/lib/rpm" "$mroot/var/lib/dnf" "$mroot/var/cache/dnf" "$mroot/var/log" "$mroot/etc/dnf"
  : >"$mroot/var/lib/dpkg/status"
  cat >"$conf/apt.conf" <<APT
Dir::Etc::Main "/dev/null";
Dir::Etc::Parts "$conf/parts";
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$conf/parts";
Dir::Etc::Preferences "/dev/null";
Dir::Etc::PreferencesParts "$conf/parts";
Dir::Cache "$conf/apt";
Dir::Cache::Archives "$conf/apt/archives";
Dir::State::Lists "$conf/lists";
Dir::State::extended_states "$conf/extended_states";
Dir::State::status "$mroot/var/lib/dpkg/status";
Dir::Log "$conf";
DPkg::Options { "--root=$mroot"; "--log=/dev/null"; };
APT::Get::Assume-Yes "true";
APT::Sandbox::User "root";
Debug::NoLocking "true";
APT
  # dnf's folders lie in the root it installs into; its rpm's records where
  # an RPM system has them (Debian's rpm keeps them in ~/.rpmdb).
  cat >"$conf/dnf.conf" <<DNF
[main]
installroot=$mroot
reposdir=$conf/parts
cachedir=/var/cache/dnf
logdir=/var/log
persistdir=/var/lib/dnf
releasever=1
assumeyes=1
DNF
  echo '%_dbpath /var/lib/rpm' >"$conf/home/.rpmmacros"
  printf '#!/bin/sh\nAPT_CONFIG=%s exec %s "$@"\n' "$conf/apt.conf" "$(command -v apt)" >"$conf/bin/apt"
  printf '#!/bin/sh\nHOME=%s exec %s -c %s "$@"\n' "$conf/home" "$(command -v dnf)" "$conf/dnf.conf" >"$conf/bin/dnf"
  chmod +x "$conf/bin/apt" "$conf/bin/dnf"
  route_line() {
    (cd "$dist" && "${as_root[@]}" env PATH="$conf/bin:$PATH" bash -c "$(sed -e "s|sizemod_<version>_amd64\.deb|$deb|" \
      -e "s|sizemod-<version>-1\.x86_64\.rpm|$rpm|" <<<"$1")") </dev/null >"$scratch/route.log" 2>&1
  }
  deb_install=$(doc_line '^apt install \./sizemod_<version>_amd64\.deb$')
  deb_remove=$(doc_line '^apt remove sizemod$')
  rpm_install=$(doc_line '^dnf install \./sizemod-<version>-1\.x86_64\.rpm$')
  rpm_remove=$(doc_line '^dnf remove sizemod$')
  check_route "$deb" "$mroot" /usr/bin/sizemod "$deb_install" "$deb_remove"
  ! dpkg-query --admindir="$mroot/var/lib/dpkg" -W sizemod >/dev/null 2>&1 || fail "$deb: dpkg still lists sizemod"
  check_route "$rpm" "$mroot" /usr/bin/sizemod "$rpm_install" "$rpm_remove"
  ! "${as_root[@]}" rpm --root "$mroot" --dbpath /var/lib/rpm -q sizemod >/dev/null 2>&1 ||
    fail "$rpm: rpm still lists sizemod"
}

# check_description NAME TEXT: TEXT, a package's description, says that the
# program writes UTF-8 with LF line ends, and names code page 932 (and CR LF)
# only for a Shift_JIS locale, as the program does (check_install runs it
# under both). Its clauses end in ";" or ".".
check_description() {
  local name=$1 text rest
  text=$(tr -s '\n ' ' ' <<<"$2")
  rest=$(perl -pe 's/under an? (Shift_JIS|EUC-JP) locale[^;.]*[;.]//g' <<<"$text")
  grep -q 'UTF-8 with LF line ends' <<<"$rest" || fail "$name: its description does not say UTF-8 with LF: $text"
  grep -Eiq 'code page|932|Shift_JIS|CR LF|EUC' <<<"$rest" &&
    fail "$name: its description names an encoding other than UTF-8 out of a locale's clause: $text"
  grep -q 'under a Shift_JIS locale ([^)]*) in code page 932 with CR LF line ends' <<<"$text" ||
    fail "$name: its description does not say what a Shift_JIS locale gives: $text"
  echo "$name: the description says UTF-8, and code page 932 under a Shift_JIS locale"
}

# check_posix DEB-ARCH RPM-ARCH MACHINE [EMULATOR...]: the tarball, the .deb
# and the RPM of one architecture; a cross-built one's program runs under
# EMULATOR (qemu-user), in its scratch root too.
check_posix() {
  local deb_arch=$1 rpm_arch=$2 machine=$3 tgz prefix deb lint doc latest rpm rname expected_files files
  local as_root rroot status f glibc
  runner=("${@:4}")
  glibc=$(glibc_version "$deb_arch")
  [ -n "$glibc" ] || fail "no glibc version for $deb_arch in this machine's packages"

  rm -rf "$scratch/tgz" "$scratch/deb" "$scratch/rpm"
  tgz=$dist/sizemod-$version-Linux-$machine.tar.gz
  mkdir "$scratch/tgz"
  tar -xzf "$tgz" -C "$scratch/tgz"
  prefix=$scratch/tgz/sizemod-$version-Linux-$machine
  check_install "$(basename "$tgz")" "$prefix" "$prefix/share/doc/sizemod" ""
  check_modes "$(basename "$tgz")" "$(tar -tvzf "$tgz")"
  cmp -s "$prefix/share/doc/sizemod/LICENSE" "$root/LICENSE" || fail "$(basename "$tgz"): LICENSE"
  check_notices "$(basename "$tgz")" "$prefix/share/doc/sizemod/THIRD-PARTY-NOTICES" LGPL-2.1-or-later \
    "GNU C Library $glibc" /usr/share/common-licenses/LGPL-2.1

  deb=$dist/sizemod_${version}_$deb_arch.deb
  lint=$(lintian --allow-root "$deb" 2>&1) || true
  echo "lintian: ${lint:-no tags}"
  grep -E '^[EW]: ' <<<"$lint" && fail "$(basename "$deb"): lintian errors or warnings"
  [ "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" = "Package: sizemod Version: $version " ] ||
    fail "$(basename "$deb"): control fields"
  dpkg-deb -x "$deb" "$scratch/deb"
  doc=$scratch/deb/usr/share/doc/sizemod
  check_install "$(basename "$deb")" "$scratch/deb/usr" "$doc" .gz
  check_modes "$(basename "$deb")" "$(dpkg-deb -c "$deb")"
  # Debian's place for the licences: the copyright file, with sizemod's
  # whole text, and the program's paragraph naming each licence it holds.
  diff <(sed -n '/^License: Expat$/,/^$/p' "$doc/copyright" | sed -n '/^ /p' | sed -e 's/^ //' -e 's/^\.$//') \
    "$root/LICENSE" >/dev/null || fail "$(basename "$deb"): copyright lacks the licence"
  grep -qx 'License: Expat and LGPL-2.1-or-later and GPL-3.0-or-later with GCC-exception-3.1 exception' \
    "$doc/copyright" || fail "$(basename "$deb"): copyright does not name each licence the program holds"
  grep -qx 'License: LGPL-2.1-or-later' "$doc/copyright" || fail "$(basename "$deb"): copyright has no LGPL paragraph"
  grep -qF "source package glibc $glibc" "$doc/copyright" ||
    fail "$(basename "$deb"): copyright does not say where glibc $glibc's source is"
  [[ ", $(dpkg-deb -f "$deb" Built-Using), " == *", glibc (= $glibc), "* ]] ||
    fail "$(basename "$deb"): Built-Using names no glibc (= $glibc): $(dpkg-deb -f "$deb" Built-Using)"
  echo "$(basename "$deb"): copyright names LGPL-2.1-or-later; Built-Using: $(dpkg-deb -f "$deb" Built-Using)"
  # The changelog's latest entry is the project's version.
  latest=$(zcat "$doc/changelog.gz" | sed -n 1p)
  [[ "$latest" == "sizemod ($version) "* ]] ||
    fail "$(basename "$deb"): the changelog's latest entry is not $version: $latest"
  check_description "$(basename "$deb")" "$(dpkg-deb -f "$deb" Description | tail -n +2)"

  # --- The RPM: rpmlint, its file list, and rpm installing and removing it in a
  # --- scratch root (rpm -e leaves no file of it behind) -----------------------
  rpm=$dist/sizemod-$version-1.$rpm_arch.rpm
  rname=$(basename "$rpm")
  lint=$(rpmlint -c "$root/cmake/packaging/rpm/rpmlint.toml" "$rpm" 2>&1) || fail "rpmlint: $lint"
  grep -q ' 0 errors, 0 warnings' <<<"$lint" || fail "rpmlint: $lint"
  echo "rpmlint: $(tail -n 1 <<<"$lint")"
  [ "$(rpm -qp --qf '%{NAME} %{VERSION} %{RELEASE} %{ARCH}' "$rpm")" = "sizemod $version 1 $rpm_arch" ] ||
    fail "$rname: name, version, release or architecture"
  expected_files=$(
    printf '%s\n' /usr/bin/sizemod /usr/share/doc/sizemod /usr/share/doc/sizemod/README.ja.md \
      /usr/share/doc/sizemod/README.md /usr/share/doc/sizemod/doc /usr/share/doc/sizemod/doc/INSTALL.ja.md \
      /usr/share/doc/sizemod/doc/INSTALL.md /usr/share/doc/sizemod/examples /usr/share/licenses/sizemod \
      /usr/share/licenses/sizemod/LICENSE /usr/share/licenses/sizemod/THIRD-PARTY-NOTICES \
      /usr/share/man/ja/man1/sizemod.1.gz /usr/share/man/man1/sizemod.1.gz \
      "${examples[@]/#//usr/share/doc/sizemod/examples/}"
  )
  files=$(rpm -qlp "$rpm")
  diff <(sort <<<"$expected_files") <(sort <<<"$files") || fail "$rname: rpm -qlp lists other files (diff above)"
  check_description "$rname" "$(rpm -qp --qf '%{DESCRIPTION}' "$rpm")"
  check_modes "$rname" "$(rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm")"
  # rpm changes root and gives the files their owners: as root, or as root of
  # a user namespace of its own.
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(unshare --map-root-user)
  rroot=$scratch/rpm
  mkdir "$rroot"
  # Debian's rpm warns about any install outside dpkg; its output is shown
  # only on a failure.
  "${as_root[@]}" rpm --root "$rroot" --dbpath /db -i --nodeps --ignorearch "$rpm" >"$scratch/rpm.log" 2>&1 ||
    fail "rpm -i $rname into $rroot: $(cat "$scratch/rpm.log")"
  check_install "$rname" "$rroot/usr" "$rroot/usr/share/doc/sizemod" .gz
  cmp -s "$rroot/usr/share/licenses/sizemod/LICENSE" "$root/LICENSE" || fail "$rname: LICENSE"
  [ "$(rpm -qp --qf '%{LICENSE}' "$rpm")" = 'MIT AND LGPL-2.1-or-later AND GPL-3.0-or-later WITH GCC-exception-3.1' ] ||
    fail "$rname: License: $(rpm -qp --qf '%{LICENSE}' "$rpm")"
  check_notices "$rname" "$rroot/usr/share/licenses/sizemod/THIRD-PARTY-NOTICES" LGPL-2.1-or-later \
    "GNU C Library $glibc" /usr/share/common-licenses/LGPL-2.1
  status=0
  "${runner[@]}" "$rroot/usr/bin/sizemod" -1 "$scratch/data.bin" 2>/dev/null || status=$?
  [ "$status" -eq 0 ] || fail "$rname: sizemod -1 gave exit code $status"
  "${as_root[@]}" rpm --root "$rroot" --dbpath /db -e sizemod >"$scratch/rpm.log" 2>&1 ||
    fail "rpm -e sizemod in $rroot: $(cat "$scratch/rpm.log")"
  while IFS= read -r f; do
    [ ! -e "$rroot$f" ] || fail "$rname: rpm -e left $f"
  done <<<"$files"
  echo "$rname: installed by rpm into a scratch root, ran, and removed"
}
runner=()
check_posix "$(dpkg --print-architecture)" "$(uname -m)" "$(uname -m)"
# Each way of the install document to install and remove sizemod, for this
# machine's packages.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(unshare --map-root-user)
check_usr_local_routes "sizemod-$version-Linux-$(uname -m).tar.gz"
check_manager_routes "sizemod_${version}_$(dpkg --print-architecture).deb" "sizemod-$version-1.$(uname -m).rpm"
# shellcheck source=cmake/scripts/linux_arch.sh
source "$root/cmake/scripts/linux_arch.sh"
for arch in "${linux_package_arches[@]}"; do
  # The emulator the cross build that made them names.
  emulator=$(package_build_value "$(package_build_dir "linux-$arch")" emulator)
  read -ra emulator_words <<<"$emulator"
  check_posix "$arch" "$(rpm_arch "$arch")" "$(linux_machine "$arch")" "${emulator_words[@]}"
done

zip_listing=$(printf '%s\n' LICENSE THIRD-PARTY-NOTICES sizemod.exe "${documents[@]}" "${examples[@]/#/examples/}" | sort | tr '\n' ' ')
for arch in x86_64 x86; do
  zip=$dist/sizemod-$version-windows-$arch.zip
  listing=$(unzip -Z1 "$zip" | grep -v '/$' | sed 's|^[^/]*/||' | sort | tr '\n' ' ')
  [ "$listing" = "$zip_listing" ] || fail "$(basename "$zip") holds: $listing"
  mkdir "$scratch/$arch"
  unzip -q "$zip" -d "$scratch/$arch"
  exe=$(ls "$scratch/$arch"/*/sizemod.exe)
  format=$(x86_64-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p')
  [ "$format" = "$([ $arch = x86 ] && echo pei-i386 || echo pei-x86-64)" ] ||
    fail "$(basename "$zip"): $format"
  cmp -s "$(dirname "$exe")/LICENSE" "$root/LICENSE" || fail "$(basename "$zip"): LICENSE"
  # The MinGW-w64 runtime's notices travel with it, as its Zope licence asks.
  mingw=$(dpkg-query -W -f '${Version}' "mingw-w64-$([ $arch = x86 ] && echo i686 || echo x86-64)-dev")
  check_notices "$(basename "$zip")" "$(dirname "$exe")/THIRD-PARTY-NOTICES" 'ZPL-2.1 AND LicenseRef-public-domain' \
    "MinGW-w64 runtime $mingw" /usr/share/doc/mingw-w64-common/copyright
  check_documents "$(basename "$zip")" "$(dirname "$exe")"
  check_examples "$(basename "$zip")" "$(dirname "$exe")/examples"
  echo "$(basename "$zip"): holds $listing($format)"
done

# --- Each .msi under Wine, in a prefix of its own, both at once -------------
# The system PATH as Windows keeps it, in the registry; a process started
# after an install reads it from there.
path_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
system_path() {
  wine reg query "$path_key" /v PATH </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^ *PATH *REG_EXPAND_SZ *//p'
}
# path_entries FOLDER: how many entries of the system PATH are FOLDER.
path_entries() { system_path | tr ';' '\n' | grep -cixF "$1" || true; }
# Removing the entry (an uninstall, or the upgrade removing the older
# product) Wine leaves the ";" before it, so that a later entry follows an
# empty one, where Wine's cmd stops looking. This takes such a ";" off.
mend_path() {
  local path mended
  path=$(system_path)
  mended=${path//;;/;}
  mended=${mended%;}
  [ "$mended" = "$path" ] ||
    wine reg add "$path_key" /v PATH /t REG_EXPAND_SZ /d "$mended" /f </dev/null >/dev/null 2>&1
}
winpath() { echo "Z:${1//\//\\}"; }
# msiexec_qn /i|/x MSI: msiexec without a user interface; its log is shown on
# a failure.
msiexec_qn() {
  local status=0
  wine msiexec "$1" "$(winpath "$2")" /qn /l*v "$(winpath "$WINEPREFIX/msiexec.log")" \
    </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" -eq 0 ] ||
    fail "msiexec $1 $(basename "$2"): exit code $status; its log ends:"$'\n'"$(tail -n 30 "$WINEPREFIX/msiexec.log" | tr -d '\r')"
}
# sizemod_on_path: the exit code of sizemod -1 on a 2048-byte file, run by a
# new cmd that finds it on PATH, or "none" when no sizemod answered. (With an
# empty entry in the PATH, Wine's cmd gives exit code 0, and no message, for
# a program it cannot find.)
sizemod_on_path() {
  local status=0
  wine cmd /c sizemod -1 "$(winpath "$scratch/data.bin")" </dev/null >"$WINEPREFIX/cmd.out" 2>&1 ||
    status=$?
  if grep -aq 'ReturnCode(0)' "$WINEPREFIX/cmd.out"; then echo "$status"; else echo none; fi
}

# check_msi ARCH MSI NEWER: installs MSI (twice), removes it; installs it
# again and NEWER, of a higher version, over it, and removes NEWER: the
# program is in Program Files (the 32-bit one for x86) and once on the PATH
# while installed, and nothing of it is left after. Runs in a Wine prefix of
# its own (tests/win/with_wine.sh).
check_msi() {
  local arch=$1 msi=$2 newer=$3 name folder dir listing
  name=$(basename "$msi")
  case $arch in
    x86_64) folder="C:\\Program Files\\sizemod\\" ;;
    *) folder="C:\\Program Files (x86)\\sizemod\\" ;;
  esac
  dir=${folder#C:\\}
  dir=$WINEPREFIX/drive_c/${dir//\\//}
  installed() {  # installed WHAT: the files, once on the PATH, found by cmd
    listing=$(cd "$dir" 2>/dev/null && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
    [ "$listing" = "$zip_listing" ] || fail "$name, $1: $dir holds: $listing"
    cmp -s "$dir/sizemod.exe" "$scratch/$arch"/*/sizemod.exe || fail "$name, $1: $dir/sizemod.exe"
    [ "$(path_entries "$folder")" = 1 ] || fail "$name, $1: $folder is not once on the system PATH"
    [ "$(sizemod_on_path)" = 0 ] ||
      fail "$name, $1: cmd /c sizemod -1 did not give exit code 0; PATH: $(system_path); cmd wrote: $(tr -d '\r' <"$WINEPREFIX/cmd.out")"
  }
  removed() {  # removed WHAT: no file, no PATH entry, no sizemod for cmd
    [ ! -e "$dir" ] || fail "$name, $1: left $(find "$dir" | tr '\n' ' ')"
    [ "$(path_entries "$folder")" = 0 ] || fail "$name, $1: left $folder on the system PATH"
    [ "$(sizemod_on_path)" = none ] || fail "$name, $1: cmd still finds a sizemod"
  }
  removed "before the install"
  msiexec_qn /i "$msi"
  installed "installed"
  msiexec_qn /i "$msi"
  installed "installed twice"
  msiexec_qn /x "$msi"
  removed "uninstalled"
  mend_path
  msiexec_qn /i "$msi"
  msiexec_qn /i "$newer"
  mend_path
  installed "upgraded to $(basename "$newer")"
  # The upgrade removed the older product: were it still installed, its
  # share of the files would keep them.
  msiexec_qn /x "$newer"
  removed "the upgrade uninstalled"
  echo "$name: installed into $folder and onto the PATH, once, twice, upgraded, and removed"
}

# The newer package: the same folder as a version of a higher major number.
# shellcheck source=cmake/scripts/msi.sh
source "$root/cmake/scripts/msi.sh"
newer_version=$((${version%%.*} + 1)).0
export -f fail system_path path_entries mend_path winpath msiexec_qn sizemod_on_path check_msi
export scratch zip_listing path_key
for arch in x86_64 x86; do
  msi=$dist/sizemod-$version-windows-$arch.msi
  newer=$scratch/sizemod-$newer_version-windows-$arch.msi
  make_msi "$arch" "$newer_version" "$(ls -d "$scratch/$arch"/*/)" "$newer"
  LOCPATH=$scratch timeout -k 10 600 "$root/tests/win/with_wine.sh" "$scratch" ja_JP.UTF-8 \
    bash -c 'set -euo pipefail; check_msi "$@"' check_msi "$arch" "$msi" "$newer" >"$scratch/msi-$arch.log" 2>&1 &
  pids+=($!)
done
msi_failed=0
for i in 0 1; do
  wait "${pids[i]}" || msi_failed=1
  cat "$scratch/msi-$([ "$i" = 0 ] && echo x86_64 || echo x86).log"
done
pids=()
[ "$msi_failed" = 0 ] || fail "a Windows Installer package failed its test (above)"

# --- SHA256SUMS: every other file of DIST, and the sums hold ----------------
[ "$(cut -d' ' -f3- "$dist/SHA256SUMS" | sort)" = "$(cd "$dist" && find . -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc -printf '%P\n' | sort)" ] ||
  fail "SHA256SUMS does not list exactly the other files of $dist"
(cd "$dist" && sha256sum --strict -c SHA256SUMS >/dev/null) || fail "sha256sum -c SHA256SUMS failed"
echo "SHA256SUMS: sha256sum -c passes for all $(wc -l <"$dist/SHA256SUMS") packages"

# --- The bill of materials ----------------------------------------------------
python3 "$root/tests/spdx_check.py" "$dist" "$version" "$(glibc_version "$(dpkg --print-architecture)")" ||
  fail "the bill of materials (above)"
