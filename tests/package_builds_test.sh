#!/usr/bin/env bash
# package_builds_test.sh: which build folders cmake/scripts/package.sh takes
# (cmake/scripts/package_builds.sh). Each build of a packaged target serves
# for that target, the others' folders staying package.sh's own; the test
# builds that tests/run_all.sh names are taken, configured here as it
# configures them (the test presets, the posix-gcc one naming the cross
# builds). A folder that does not build what the release build does (each
# setting below changes a command, or is one the release build does not
# have), or not of this tree, or a second one for a target, is refused with
# lines saying why, and so is one the comparison itself fails on (a tool it
# runs failing). The folders are configured, not built: what is checked is
# what CMake generated for them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/sizemod-package-builds.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$*"
  exit 1
}

# configure NAME ARGS...: a folder NAME, configured by cmake with ARGS (a
# --preset and more, or settings) from this tree.
configure() {
  local dir=$scratch/$1
  shift
  (cd "$root" && cmake "$@" -B "$dir") >"$dir.log" 2>&1 || fail "cmake $* -B $dir failed: $(cat "$dir.log")"
  echo "$dir"
}
# release NAME [SETTINGS...]: a plain release build of the native program,
# configured with SETTINGS as well.
release() {
  local name=$1
  shift
  configure "$name" -S . -DCMAKE_BUILD_TYPE=Release "$@"
}
# fake NAME HOME SYSTEM ARCH: a folder holding only what the checks before
# the comparison read.
fake() {
  mkdir -p "$scratch/$1"
  echo "CMAKE_HOME_DIRECTORY:INTERNAL=$2" >"$scratch/$1/CMakeCache.txt"
  printf '%s\n' 'set(target_compiler "gcc")' "set(target_system \"$3\")" "set(target_arch \"$4\")" \
    'set(target_extended "OFF")' "set(target_emulator \"qemu-$4\")" >"$scratch/$1/build-target.cmake"
  echo "$scratch/$1"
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

# The test builds, as tests/run_all.sh configures them.
arm64=$(configure arm64 --preset linux-arm64 -DSIZEMOD_TARGET_GCONV="$scratch/gconv")
armhf=$(configure armhf --preset linux-armhf)
win64=$(configure win64 --preset windows-gcc-x86_64)
win32=$(configure win32 --preset windows-gcc-x86)
posix=$(configure posix --preset posix-gcc -DSIZEMOD_WINDOWS_BUILDS="$win64;$win32" \
  -DSIZEMOD_POSIX_BUILDS="$arm64;$armhf")
own=$root/build/package
got=$(take "$posix" "$arm64" "$armhf" "$win64" "$win32")
[ "$got" = "posix=$posix linux-arm64=$arm64 linux-armhf=$armhf windows-x86_64=$win64 windows-x86=$win32 " ] ||
  fail "every target named: $got"
got=$(take "$win32")
[ "$got" = "posix=$own-posix linux-arm64=$own-linux-arm64 linux-armhf=$own-linux-armhf windows-x86_64=$own-windows-x86_64 windows-x86=$win32 " ] ||
  fail "one target named: $got"
# A setting given its default value builds the same.
plain=$(release plain -DCMAKE_CXX_FLAGS=)
got=$(take "$plain")
[[ "$got" == "posix=$plain "* ]] || fail "a release build with CMAKE_CXX_FLAGS set to its default, empty: $got"
echo "each build serves for its target, package.sh's own for the others; the test builds are taken"

# Each refused folder, and words of the lines that say why.
printf '#!/bin/sh\nexec "$@"\n' >"$scratch/launcher"
chmod +x "$scratch/launcher"
# A file CMake reads as the project starts, which sets flags where the
# cache's CMAKE_CXX_FLAGS (left empty) does not show them.
echo 'string(APPEND CMAKE_CXX_FLAGS " -fno-inline")' >"$scratch/flags.cmake"
link_rule='<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES> -Wl,-z,execstack'
refused=(
  "CMAKE_CXX_FLAGS_RELEASE=-O0 -g|$(release o0 '-DCMAKE_CXX_FLAGS_RELEASE=-O0 -g')"
  "CMAKE_EXE_LINKER_FLAGS_RELEASE=-Wl,-z,norelro|$(release norelro -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-Wl,-z,norelro)"
  "build.make:*$scratch/launcher /usr/bin/c++|$(CMAKE_CXX_COMPILER_LAUNCHER=$scratch/launcher release launched)"
  "link.txt: /usr/bin/c++ * -Wl,-z,execstack|$(release execstack "-DCMAKE_CXX_LINK_EXECUTABLE=$link_rule")"
  "-flto|$(release ipo -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON)"
  "-fPIE|$(release pic -DCMAKE_POSITION_INDEPENDENT_CODE=ON)"
  "CMAKE_CXX_STANDARD=23|$(release cxx23 -DCMAKE_CXX_STANDARD=23)"
  "CMAKE_STRIP=/bin/true|$(release strip -DCMAKE_STRIP=/bin/true)"
  "SIZEMOD_FUZZ=ON|$(release fuzz -DSIZEMOD_FUZZ=ON)"
  "flags.make: CXX_FLAGS = *-fno-inline|$(release include -DCMAKE_CXX_FLAGS= "-DCMAKE_PROJECT_INCLUDE=$scratch/flags.cmake")"
  "compiler clang, not g++|$(release clang -DCMAKE_CXX_COMPILER=clang++)"
  "CMAKE_BUILD_TYPE Debug, not Release|$(release debug -DCMAKE_BUILD_TYPE=Debug)"
  "SIZEMOD_EXTENDED_PATHS_ALWAYS|$(configure extended --preset windows-gcc-extended-x86)"
  "SIZEMOD_COVERAGE|$(release coverage -DSIZEMOD_COVERAGE=ON)"
  "SIZEMOD_STATIC OFF|$(release dynamic -DSIZEMOD_STATIC=OFF)"
  "CMAKE_CXX_FLAGS=-fsanitize=address|$(release sanitizers -DCMAKE_CXX_FLAGS=-fsanitize=address)"
  "not of this tree|$(fake other /elsewhere Linux x86_64)"
  "linux-s390x, which is not packaged|$(fake s390x "$root" Linux s390x)"
  "two builds for posix|$posix $plain"
  "not a build folder of sizemod|$scratch/none"
)
for case in "${refused[@]}"; do
  read -ra folders <<<"${case#*|}"
  got=$(take "${folders[@]}")
  # shellcheck disable=SC2053 # the words may hold a * for any text
  [[ "$got" == "package_builds_test.sh: "*${case%%|*}* ]] || fail "${folders[*]}: $got"
done
echo "refused, each with its reason: ${#refused[@]} folders"

# A comparison that fails refuses the build: its tool failing would
# otherwise give two empty texts, the same.
mkdir "$scratch/broken"
printf '#!/bin/sh\necho "perl: broken" >&2\nexit 1\n' >"$scratch/broken/perl"
chmod +x "$scratch/broken/perl"
got=$(PATH=$scratch/broken:$PATH take "$plain")
[[ "$got" == "perl: broken"*"package_builds_test.sh: $plain: could not compare it with the release build for posix"* ]] ||
  fail "a comparison whose perl fails: $got"
echo "a comparison whose tool fails refuses the build"
