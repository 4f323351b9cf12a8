# shellcheck shell=bash
# Sourced by the scripts that cross-build the Windows program: the one place
# that maps its architectures, as the packages name them (x86_64, x86), to
# MinGW-w64's names for them.
windows_arch_toolchains=$(cd "$(dirname "${BASH_SOURCE[0]}")/../toolchains" && pwd)
# mingw_triple ARCH: the MinGW-w64 target (the compilers' prefix).
mingw_triple() {
  case $1 in
    x86_64) echo x86_64-w64-mingw32 ;;
    x86) echo i686-w64-mingw32 ;;
    *)
      echo "no Windows architecture $1 (x86_64 or x86)" >&2
      return 1
      ;;
  esac
}
# wix_arch ARCH: Windows Installer's name for it (wixl -a).
wix_arch() {
  case $1 in
    x86_64) echo x64 ;;
    x86) echo x86 ;;
    *)
      echo "no Windows architecture $1 (x86_64 or x86)" >&2
      return 1
      ;;
  esac
}
# mingw_toolchain ARCH: the CMake toolchain file for it, an absolute path.
mingw_toolchain() {
  local triple
  triple=$(mingw_triple "$1") || return 1
  echo "$windows_arch_toolchains/mingw-w64-${triple%%-*}.cmake"
}
