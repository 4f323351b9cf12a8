# shellcheck shell=bash
# Sourced by cmake/scripts/package.sh: what each program holds besides
# sizemod's own code, and the notices that say so. The programs are linked
# statically, so each holds code of the system's libraries; which, the
# linker's map beside the program says (BUILD/sizemod.map, written by every
# link), and which Debian packages those files are of, and so their sources
# and versions, dpkg-query says. Nothing here names a version.
#
# A component is one library's code, under one licence, by the Debian
# package it comes from (component_of names the licence of each; a file of
# any other package stops the packaging, so that a notice never leaves out
# what a program holds):
#   glibc      the GNU C Library (libc.a and its start-up files)
#   mingw-w64  the MinGW-w64 runtime (start-up code, import libraries)
#   gcc        GCC's runtime libraries (libgcc, and libstdc++ were any of it linked)

notices_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

notices_fail() {
  echo "cmake/scripts/notices.sh: $*" >&2
  exit 1
}

# component_of PACKAGE: the component that files of the Debian binary
# PACKAGE hold, with its source package's name (a regular expression), its name and
# its licence (an SPDX expression), tab-separated; fails for a package not
# named here.
component_of() {
  case ${1%%:*} in
    libc6-dev | libc6-dev-*-cross) printf '%s\t%s\t%s\t%s\n' glibc '^glibc$' 'GNU C Library' LGPL-2.1-or-later ;;
    mingw-w64-*-dev) printf '%s\t%s\t%s\t%s\n' mingw-w64 '^mingw-w64$' 'MinGW-w64 runtime' 'ZPL-2.1 AND LicenseRef-public-domain' ;;
    libgcc-*-dev | libgcc-*-dev-*-cross | libstdc++-*-dev | libstdc++-*-dev-*-cross | gcc-mingw-w64-* | g++-mingw-w64-*)
      printf '%s\t%s\t%s\t%s\n' gcc '^gcc-[0-9]+$' 'GCC runtime libraries' 'GPL-3.0-or-later WITH GCC-exception-3.1' ;;
    *) return 1 ;;
  esac
}
# The order components are listed in, in every notice and licence expression.
component_order=(glibc mingw-w64 gcc)

# linked_files BUILD: the files outside BUILD that the link of BUILD's
# program took code from: each object file it loaded, and each archive that
# gave it a member.
linked_files() {
  [ -f "$1/sizemod.map" ] || notices_fail "$1: no sizemod.map (the link writes it): build it again"
  awk '
    /^Archive member included/ { members = 1; next }
    /^(Discarded input sections|Allocating common symbols|Memory Configuration)/ { members = 0 }
    members && /^\// { sub(/\(.*/, "", $1); print $1 }
    /^LOAD \// && $2 !~ /\.a$/ { print $2 }
  ' "$1/sizemod.map" | xargs -r realpath -- | sort -u
}

# program_components BUILD: one line for each component of BUILD's program:
#   KEY SOURCE VERSION LICENCE NAME PACKAGE PACKAGE-VERSION VIA VIA-VERSION FILES
# tab-separated: the component's source package and version (the code's
# own source: for a cross package, the one its Built-Using names), the
# binary package the files are of, the source that package was built from
# when that is another (VIA, VIA-VERSION; else empty), and the files'
# names, comma-separated.
program_components() {
  local build=$1 linked file package info key pattern name licence fields src srcver pversion used entry
  local -A files=() line=()
  # Read whole first, so that a map it cannot read stops the packaging here
  # (called as $(program_components ...), where set -e does not hold).
  linked=$(linked_files "$build") || exit 1
  [ -n "$linked" ] || notices_fail "$build: its sizemod.map names no file of the system's libraries: build it again"
  while IFS= read -r file; do
    package=$(dpkg-query -S "$file" 2>/dev/null | sed -n '1s/: .*//p')
    [ -n "$package" ] || notices_fail "$build: its program holds code of $file, which no Debian package has"
    info=$(component_of "$package") ||
      notices_fail "$build: its program holds code of $file, of the package $package, whose licence this script does not know: name it in component_of"
    IFS=$'\t' read -r key pattern name licence <<<"$info"
    files[$key/$package]+="${files[$key/$package]:+,}${file##*/}"
    [ -n "${line[$key/$package]:-}" ] && continue
    fields=$(dpkg-query -W -f '${source:Package}\t${source:Version}\t${Version}\t${Built-Using}' "$package")
    IFS=$'\t' read -r src srcver pversion used <<<"$fields"
    if [[ $src =~ $pattern ]]; then
      line[$key/$package]="$key"$'\t'"$src"$'\t'"$srcver"$'\t'"$licence"$'\t'"$name"$'\t'"${package%%:*}"$'\t'"$pversion"$'\t\t'
    else
      # A cross or MinGW package: its Built-Using names the code's source.
      entry=$(tr ',' '\n' <<<"$used" | sed -n 's/^ *\([^ ]*\) (= \([^)]*\)).*/\1 \2/p' |
        while read -r s v; do [[ ! $s =~ $pattern ]] || echo "$s"$'\t'"$v"; done | head -n 1)
      [ -n "$entry" ] || notices_fail "$package: built from $src, and its Built-Using ($used) names no $pattern"
      line[$key/$package]="$key"$'\t'"$entry"$'\t'"$licence"$'\t'"$name"$'\t'"${package%%:*}"$'\t'"$pversion"$'\t'"$src"$'\t'"$srcver"
    fi
  done <<<"$linked"
  for key in "${component_order[@]}"; do
    for entry in "${!line[@]}"; do
      [ "${entry%%/*}" != "$key" ] || printf '%s\t%s\n' "${line[$entry]}" "${files[$entry]}"
    done | sort
  done
}

# components_licence COMPONENTS: the program's licence, an SPDX expression:
# sizemod's own and each component's.
components_licence() {
  { echo MIT; cut -f4 <<<"$1"; } | awk '!seen[$0]++' | paste -sd '\t' | sed 's/\t/ AND /g'
}

# built_using COMPONENTS: the .deb's Built-Using: each source package whose
# code the program holds, and the one each such package was built from.
built_using() {
  awk -F '\t' '{ print $2 " (= " $3 ")"; if ($8 != "") print $8 " (= " $9 ")" }' <<<"$1" |
    sort -u | paste -sd ',' | sed 's/,/, /g'
}

# snapshot_url SOURCE VERSION: where Debian keeps every version of SOURCE's source.
snapshot_url() {
  echo "https://snapshot.debian.org/package/$1/${2//+/%2B}/"
}

# describe_components COMPONENTS INDENT: a line for each component, with its
# version, licence and the files the program holds code of.
describe_components() {
  awk -F '\t' -v indent="$2" '{
    gsub(/,/, ", ", $10)
    print indent "- " $5 " " $3 " (Debian source package " $2 ")"
    print indent "  licence: " $4
    print indent "  from " $10 " of the package " $6 " " $7 ($8 == "" ? "" : ",")
    if ($8 != "") print indent "  built from " $8 " " $9
  }' <<<"$1"
}

# glibc_offer COMPONENTS CONTACT: where the GNU C Library's corresponding
# source is, the written offer of it, and how to relink the program.
glibc_offer() {
  local key src ver rest
  IFS=$'\t' read -r key src ver rest < <(grep '^glibc	' <<<"$1")
  cat <<OFFER
The GNU C Library is under the GNU Lesser General Public License 2.1 or
later, which lets a program hold it when its user can have the library's
source and relink the program with a changed library:
- Its corresponding source is Debian's source package $src $ver:
  \`apt-get source $src=$ver\` while Debian's archive has that version,
  and at any time from $(snapshot_url "$src" "$ver").
- For at least three years from this release, its publisher also gives
  anyone who asks a copy of that source and of sizemod's own source of
  this release, for no more than the cost of making the copy: write to
  $2.
- To relink: sizemod's source is complete, and builds this same program
  (its doc/DEVELOPING.md says how). Install the changed library under a
  PREFIX, then build sizemod from its source with
    cmake -S . -B build -DCMAKE_EXE_LINKER_FLAGS="-B PREFIX/lib -L PREFIX/lib"
    cmake --build build
  (-B finds the library's start-up files, -L its libc.a), or configure
  with -DSIZEMOD_STATIC=OFF to link the program to the system's shared C
  library instead.
OFFER
}

# gcc_note: why GCC's runtime libraries need no more than their name.
gcc_note() {
  cat <<'NOTE'
GCC's runtime libraries are under the GNU General Public License 3 or later
with the GCC Runtime Library Exception 3.1, which lets a program that GCC
compiled hold them under the program's own terms: they ask nothing more of
this package.
NOTE
}

# component_copyright COMPONENTS KEY: the Debian copyright file of the
# package KEY's files are of, which holds that library's notices.
component_copyright() {
  local package
  package=$(awk -F '\t' -v k="$2" '$1 == k { print $6; exit }' <<<"$1")
  [ -f "/usr/share/doc/$package/copyright" ] || notices_fail "no /usr/share/doc/$package/copyright"
  echo "/usr/share/doc/$package/copyright"
}

# write_notices COMPONENTS PROGRAM CONTACT OUT VERSION: the third-party notice file
# that goes beside LICENSE: what PROGRAM (its path in the package) holds,
# how each licence is met, and the texts those licences ask to travel with
# it, read from this machine's files.
write_notices() {
  local components=$1 program=$2 contact=$3 out=$4 version=$5 text
  {
    echo "sizemod $version: the code of others in $program"
    echo
    echo "sizemod's own code is under the MIT licence (LICENSE, beside this file)."
    echo "$program is linked statically: it also holds code of these."
    echo
    describe_components "$components" ""
    if grep -q '^glibc	' <<<"$components"; then
      echo
      glibc_offer "$components" "$contact"
    fi
    if grep -q '^mingw-w64	' <<<"$components"; then
      echo
      cat <<'ZPL'
The MinGW-w64 runtime's start-up code is in the public domain; the rest of
what the program holds of it (import libraries, small wrappers) is under
the Zope Public License 2.1, which asks that a binary carry its notice:
that notice, and the runtime's others, follow below, as Debian's mingw-w64
package gives them.
ZPL
    fi
    if grep -q '^gcc	' <<<"$components"; then
      echo
      gcc_note
    fi
    if grep -q '^glibc	' <<<"$components"; then
      text=$(component_copyright "$components" glibc)
      printf '\n\n==== The GNU C Library'"'"'s notices, as Debian'"'"'s glibc package gives them (%s)\n\n' "$text"
      cat "$text"
      printf '\n\n==== The GNU Lesser General Public License, version 2.1 (/usr/share/common-licenses/LGPL-2.1)\n\n'
      cat /usr/share/common-licenses/LGPL-2.1
    fi
    if grep -q '^mingw-w64	' <<<"$components"; then
      text=$(component_copyright "$components" mingw-w64)
      printf '\n\n==== The MinGW-w64 runtime'"'"'s notices, as Debian'"'"'s mingw-w64 package gives them (%s)\n\n' "$text"
      cat "$text"
    fi
  } >"$out"
}

# deb_copyright COMPONENTS CONTACT HEAD: the .deb's copyright file, in the
# Debian copyright format: HEAD (the header and sizemod's own paragraph),
# then a paragraph for the program with every licence it holds, and the
# licences' paragraphs (the long texts by their place on every Debian
# system, /usr/share/common-licenses).
deb_copyright() {
  local components=$1 licence holders gcc_source
  cat "$3"
  licence=$(components_licence "$components" | sed -e 's/ AND / and /g' -e 's/MIT/Expat/' \
    -e 's/ WITH \([^ ]*\)/ with \1 exception/g')
  holders=$(sed -n 's/^Copyright: //p' "$3")
  ! grep -q '^glibc	' <<<"$components" ||
    holders+=$'\n'" the GNU C Library's authors (their notices: /usr/share/doc/libc6/copyright)"
  gcc_source=$(awk -F '\t' '$1 == "gcc" { print $2; exit }' <<<"$components")
  [ -z "$gcc_source" ] || holders+=$'\n'" Free Software Foundation, Inc. (GCC's runtime libraries)"
  cat <<PARAGRAPH

Files: usr/bin/sizemod
Copyright: $holders
License: $licence
Comment: The program is linked statically: besides sizemod's own code it
 holds code of these (Built-Using names their sources):
$(describe_components "$components" " " | sed 's/^ *$/./')
 .
$(glibc_offer "$components" "$2" | sed -e 's/^$/./' -e 's/^/ /')
 .
$(gcc_note | sed 's/^/ /')

License: Expat
$(sed -e 's/^$/./' -e 's/^/ /' "$notices_root/LICENSE")
PARAGRAPH
  if grep -q '^glibc	' <<<"$components"; then
    cat <<'LGPL'

License: LGPL-2.1-or-later
 This library is free software; you can redistribute it and/or modify it
 under the terms of the GNU Lesser General Public License as published by
 the Free Software Foundation; either version 2.1 of the License, or (at
 your option) any later version.
 .
 On Debian systems, the complete text of the GNU Lesser General Public
 License version 2.1 can be found in /usr/share/common-licenses/LGPL-2.1.
LGPL
  fi
  if grep -q '^gcc	' <<<"$components"; then
    cat <<GPL

License: GPL-3.0-or-later with GCC-exception-3.1 exception
 This library is free software; you can redistribute it and/or modify it
 under the terms of the GNU General Public License as published by the
 Free Software Foundation; either version 3, or (at your option) any later
 version.
 .
 Under Section 7 of GPL version 3, you are granted additional permissions
 described in the GCC Runtime Library Exception, version 3.1, as published
 by the Free Software Foundation.
 .
 On Debian systems, the complete text of the GNU General Public License
 version 3 can be found in /usr/share/common-licenses/GPL-3, and the
 exception in /usr/share/doc/$gcc_source-base/copyright.
GPL
  fi
}
