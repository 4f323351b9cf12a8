#!/usr/bin/env bash
# ensure_packages.sh PACKAGE...: installs those of the Debian packages that
# are missing (with sudo unless root). A PACKAGE:ARCH turns on that foreign
# architecture first (32-bit Wine needs i386; the cross-built tests need the
# C libraries of theirs).
# ensure_packages.sh --unpack DIR PACKAGE...: unpacks each PACKAGE into
# DIR/PACKAGE (":" as "_") instead, unless it is there already: for files of
# a package that may not install beside this machine's (a foreign C library
# of another version than this machine's).
# A PACKAGE>=VERSION is installed at VERSION or later: where the release's
# own is older, from its backports suite, which is then added to apt's
# sources (apt takes nothing from it that is not asked for by name).
# ensure_packages.sh --mirror: the Debian mirror this machine's apt uses
# (the first its sources name), or nothing when they name none.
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
apt_mirror() {
  local mirror
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1 || true)
  [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
  echo "$mirror"
}
if [ "${1:-}" = --mirror ]; then
  apt_mirror
  exit 0
fi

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

installed() {  # installed PACKAGE [VERSION]: installed, at VERSION or later if given
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' || return 1
  [ -z "${2:-}" ] || dpkg --compare-versions "$(dpkg-query -W -f='${Version}' "$1")" ge "$2"
}
# backports PACKAGE VERSION: PACKAGE at VERSION or later from the release's
# backports suite, added to apt's sources with the mirror they name first.
backports() {
  local codename mirror
  codename=$(. /etc/os-release && [ "${ID:-}" = debian ] && echo "${VERSION_CODENAME:-}") || codename=""
  [ -n "$codename" ] || { echo "ensure_packages.sh: $1 $2 or later is needed, and this is no Debian release with backports" >&2; exit 1; }
  if ! apt-cache policy | grep -q " $codename-backports/"; then
    mirror=$(apt_mirror)
    printf '\n=== adding %s to apt'"'"'s sources, for %s %s or later\n' "$codename-backports" "$1" "$2"
    echo "deb ${mirror:-http://deb.debian.org/debian} $codename-backports main" |
      $sudo tee "/etc/apt/sources.list.d/$codename-backports.list" >/dev/null
    updated=0
  fi
  update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -t "$codename-backports" "$1" >/dev/null
}

missing=() newer=()
for p in "$@"; do
  case $p in
  *'>='*) installed "${p%%>=*}" "${p#*>=}" || newer+=("$p") ;;
  *) installed "$p" || missing+=("$p") ;;
  esac
done
((${#missing[@]} + ${#newer[@]})) || exit 0
all=("${missing[@]}" "${newer[@]}")
printf '\n=== installing %s\n' "${all[*]}"
for p in "${missing[@]}"; do foreign_architecture "$p"; done
update
((${#missing[@]} == 0)) || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
for p in "${newer[@]}"; do
  name=${p%%>=*} version=${p#*>=}
  candidate=$(apt-cache policy "$name" | sed -n 's/^ *Candidate: //p')
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && dpkg --compare-versions "$candidate" ge "$version"; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$name" >/dev/null
  else
    backports "$name" "$version"
  fi
  installed "$name" "$version" || { echo "ensure_packages.sh: no $name $version or later to be had" >&2; exit 1; }
done
