#!/usr/bin/env bash
# ensure_packages.sh PACKAGE...: installs those of the Debian packages that
# are missing (with sudo unless root). A PACKAGE:ARCH turns on that foreign
# architecture first (32-bit Wine needs i386; the cross-built tests need the
# C libraries of theirs).
# ensure_packages.sh --unpack DIR PACKAGE...: unpacks each PACKAGE into
# DIR/PACKAGE (":" as "_") instead, unless it is there already: for files of
# a package that may not install beside this machine's (a foreign C library
# of another version than this machine's).
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
updated=0
foreign_architecture() {  # foreign_architecture PACKAGE: turns on its ARCH
  local arch
  case $1 in *:*) arch=${1##*:} ;; *) return 0 ;; esac
  [ "$arch" != "$(dpkg --print-architecture)" ] || return 0
  dpkg --print-foreign-architectures | grep -qx "$arch" && return 0
  $sudo dpkg --add-architecture "$arch"
  updated=0
}
update() { [ "$updated" = 1 ] || $sudo apt-get update -qq; updated=1; }

if [ "${1:-}" = --unpack ]; then
  dir=$2
  shift 2
  wanted=()
  for package in "$@"; do
    [ -f "$dir/${package//:/_}/.unpacked" ] || wanted+=("$package")
  done
  for package in "${wanted[@]}"; do foreign_architecture "$package"; done
  ((${#wanted[@]} == 0)) || update
  for package in "${wanted[@]}"; do
    into=$dir/${package//:/_}
    printf '\n=== unpacking %s into %s\n' "$package" "$into"
    rm -rf "$into"
    mkdir -p "$into"
    (cd "$into" && apt-get download -qq "$package")
    dpkg-deb -x "$into"/*.deb "$into"
    touch "$into/.unpacked"
  done
  exit 0
fi

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0
printf '\n=== installing %s\n' "${missing[*]}"
for p in "${missing[@]}"; do foreign_architecture "$p"; done
update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
