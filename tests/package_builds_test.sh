#!/usr/bin/env bash
# package_builds_test.sh: which build folders cmake/scripts/package.sh takes
# (cmake/scripts/package_builds.sh). Each build of a packaged target serves
# for that target, the others' folders staying package.sh's own; a folder
# that is not a release build of the packaged program, or not of this tree,
# or a second one for a target, is refused with a line saying why. The
# folders here hold only what is read: CMakeCache.txt and build-target.cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/sizemod-package-builds.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$*"
  exit 1
}

# build NAME SYSTEM ARCH EMULATOR [CACHE-LINE | TARGET-LINE...]: a folder
# NAME as a g++ Release build of this tree configures it; each later line
# replaces the one of its name.
build() {
  local dir=$scratch/$1 system=$2 arch=$3 emulator=$4 line
  shift 4
  mkdir -p "$dir"
  printf '%s\n' "CMAKE_HOME_DIRECTORY:INTERNAL=$root" CMAKE_BUILD_TYPE:STRING=Release \
    SIZEMOD_COVERAGE:BOOL=OFF SIZEMOD_STATIC:BOOL=ON CMAKE_CXX_FLAGS:STRING= \
    CMAKE_EXE_LINKER_FLAGS:STRING= >"$dir/CMakeCache.txt"
  printf '%s\n' 'set(target_compiler "gcc")' "set(target_system \"$system\")" \
    "set(target_arch \"$arch\")" 'set(target_extended "OFF")' \
    "set(target_emulator \"$emulator\")" >"$dir/build-target.cmake"
  for line in "$@"; do
    case $line in
      set\(*) sed -i "/^${line%% *} /d" "$dir/build-target.cmake" && echo "$line" >>"$dir/build-target.cmake" ;;
      *) sed -i "/^${line%%:*}:/d" "$dir/CMakeCache.txt" && echo "$line" >>"$dir/CMakeCache.txt" ;;
    esac
  done
  echo "$dir"
}

# take BUILD...: package_builds_take's verdict, in a shell of its own:
# "TARGET=FOLDER ..." for every packaged target, or its message.
take() {
  (
    # shellcheck source=cmake/scripts/package_builds.sh
    source "$root/cmake/scripts/package_builds.sh"
    package_builds_who=package_builds_test.sh
    package_builds_tree=$root
    package_builds_take "$@" 2>&1
    for target in "${package_targets[@]}"; do printf '%s=%s ' "$target" "$(package_build_dir "$target")"; done
  ) 2>&1 || true
}

posix=$(build posix Linux x86_64 "")
arm64=$(build arm64 Linux aarch64 "qemu-aarch64 -L /usr/aarch64-linux-gnu")
armhf=$(build armhf Linux armv7l "qemu-arm -L /usr/arm-linux-gnueabihf")
win64=$(build win64 Windows x86_64 "wine")
win32=$(build win32 Windows x86 "wine")
own=$root/build/package
got=$(take "$posix" "$arm64" "$armhf" "$win64" "$win32")
[ "$got" = "posix=$posix linux-arm64=$arm64 linux-armhf=$armhf windows-x86_64=$win64 windows-x86=$win32 " ] ||
  fail "every target named: $got"
got=$(take "$win32")
[ "$got" = "posix=$own-posix linux-arm64=$own-linux-arm64 linux-armhf=$own-linux-armhf windows-x86_64=$own-windows-x86_64 windows-x86=$win32 " ] ||
  fail "one target named: $got"
echo "each build serves for its target, package.sh's own for the others"

# Each refused folder, and the words that say why.
refused=(
  "compiler clang, not g++|$(build clang Linux x86_64 "" 'set(target_compiler "clang")')"
  "CMAKE_BUILD_TYPE Debug, not Release|$(build debug Linux x86_64 "" CMAKE_BUILD_TYPE:STRING=Debug)"
  "SIZEMOD_EXTENDED_PATHS_ALWAYS|$(build extended Windows x86 wine 'set(target_extended "ON")')"
  "SIZEMOD_COVERAGE|$(build coverage Linux x86_64 "" SIZEMOD_COVERAGE:BOOL=ON)"
  "SIZEMOD_STATIC OFF|$(build dynamic Linux x86_64 "" SIZEMOD_STATIC:BOOL=OFF)"
  "flags of its own|$(build sanitizers Linux x86_64 "" CMAKE_CXX_FLAGS:STRING=-fsanitize=address)"
  "not of this tree|$(build other Linux x86_64 "" CMAKE_HOME_DIRECTORY:INTERNAL=/elsewhere)"
  "linux-s390x, which is not packaged|$(build s390x Linux s390x qemu-s390x)"
  "two builds for posix|$posix $(build posix2 Linux x86_64 "")"
  "not a build folder of sizemod|$scratch/none"
)
for case in "${refused[@]}"; do
  read -ra folders <<<"${case#*|}"
  got=$(take "${folders[@]}")
  [[ "$got" == "package_builds_test.sh: "*"${case%%|*}"* ]] || fail "${folders[*]}: $got"
done
echo "refused, each with its reason: ${#refused[@]} folders"
