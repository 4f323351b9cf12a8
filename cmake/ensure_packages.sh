#!/usr/bin/env bash
# ensure_packages.sh PACKAGE...: installs those of the Debian packages that
# are missing (with sudo unless root). A PACKAGE:i386 turns on the i386
# architecture first (32-bit Wine needs it).
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0
printf '\n=== installing %s\n' "${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
case " ${missing[*]}" in
  *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386 ;;
esac
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
