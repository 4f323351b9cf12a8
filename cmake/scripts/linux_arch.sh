# shellcheck shell=bash
# Sourced by the scripts that cross-build the POSIX program: the one place
# that maps its architectures, as Debian names them (arm64, armhf, i386,
# s390x), to the cross compilers' and the other systems' names for them.
# Each toolchain file, cmake/toolchains/linux-ARCH.cmake, names its compiler and its
# emulator (qemu-user).
linux_arch_toolchains=$(cd "$(dirname "${BASH_SOURCE[0]}")/../toolchains" && pwd)
# The architectures cross-built and tested under emulation; those packaged
# (read by the scripts that source this file).
linux_cross_arches=(arm64 armhf i386 s390x)
# shellcheck disable=SC2034
linux_package_arches=(arm64 armhf)
# linux_arch_row ARCH: "TRIPLE RPM-ARCH MACHINE": the GNU target (the cross
# compiler's prefix), RPM's name for it, and uname -m's there.
linux_arch_row() {
  case $1 in
    arm64) echo "aarch64-linux-gnu aarch64 aarch64" ;;
    armhf) echo "arm-linux-gnueabihf armv7hl armv7l" ;;
    i386) echo "i686-linux-gnu i686 i686" ;;
    s390x) echo "s390x-linux-gnu s390x s390x" ;;
    *)
      echo "no Linux architecture $1 (${linux_cross_arches[*]})" >&2
      return 1
      ;;
  esac
}
linux_triple() { local row; row=$(linux_arch_row "$1") && echo "${row%% *}"; }
rpm_arch() { local row; row=$(linux_arch_row "$1") && row=${row#* } && echo "${row%% *}"; }
linux_machine() { local row; row=$(linux_arch_row "$1") && echo "${row##* }"; }
# linux_toolchain ARCH: the CMake toolchain file for it, an absolute path.
linux_toolchain() {
  linux_arch_row "$1" >/dev/null || return 1
  echo "$linux_arch_toolchains/linux-$1.cmake"
}
# linux_cross_packages: the Debian packages that build and run every one.
linux_cross_packages() {
  local arch
  echo qemu-user
  for arch in "${linux_cross_arches[@]}"; do echo "g++-$(linux_triple "$arch")"; done
}
