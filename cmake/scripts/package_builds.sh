# shellcheck shell=bash
# Sourced by cmake/scripts/package.sh and tests/package_test.sh: the build
# folder each package is made from. There is one build per target: posix
# (this machine's), linux-ARCH for each packaged cross architecture
# (cmake/scripts/linux_arch.sh) and windows-x86_64 and windows-x86. A build
# named with package_builds_take serves for its target; any other target's
# is build/package-TARGET, which package.sh makes itself. A build says what
# it is in its build-target.cmake, and one that is not a release build of
# the packaged program is refused: the packages hold the program g++ builds
# in a Release configuration, with no test-only form and no added flags.
package_builds_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=cmake/scripts/linux_arch.sh
source "$package_builds_root/cmake/scripts/linux_arch.sh"
package_targets=(posix "${linux_package_arches[@]/#/linux-}" windows-x86_64 windows-x86)
declare -A package_build=()

package_builds_fail() {
  echo "${package_builds_who:-$0}: $*" >&2
  exit 1
}

# package_build_value DIR NAME: NAME's value in DIR/build-target.cmake.
package_build_value() {
  sed -n "s/^set(target_$2 \"\(.*\)\")\$/\1/p" "$1/build-target.cmake"
}
# package_cache_value DIR NAME: NAME's value in DIR/CMakeCache.txt.
package_cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# package_build_target DIR: the target of the build in DIR.
package_build_target() {
  local dir=$1 system arch arch_name
  system=$(package_build_value "$dir" system)
  arch=$(package_build_value "$dir" arch)
  case $system in
    Windows) echo "windows-$arch" ;;
    Linux)
      # A cross build runs its programs through an emulator.
      if [ -z "$(package_build_value "$dir" emulator)" ]; then
        echo posix
        return
      fi
      for arch_name in "${linux_package_arches[@]}"; do
        [ "$(linux_machine "$arch_name")" != "$arch" ] || { echo "linux-$arch_name"; return; }
      done
      echo "linux-$arch"
      ;;
    *) echo "$system-$arch" ;;
  esac
}

# package_builds_take BUILD...: each BUILD, a configured build folder,
# serves for its target; with package_builds_tree set, only a build of that
# tree is taken (package.sh packages its own tree's builds; the package test
# may check those of a copy).
package_builds_take() {
  local dir target why
  for dir in "$@"; do
    [ -f "$dir/build-target.cmake" ] && [ -f "$dir/CMakeCache.txt" ] ||
      package_builds_fail "$dir: not a build folder of sizemod (no build-target.cmake)"
    dir=$(cd "$dir" && pwd)
    [ -z "${package_builds_tree:-}" ] ||
      [ "$(realpath -m -- "$(package_cache_value "$dir" CMAKE_HOME_DIRECTORY)")" = "$(realpath -- "$package_builds_tree")" ] ||
      package_builds_fail "$dir: a build of $(package_cache_value "$dir" CMAKE_HOME_DIRECTORY), not of this tree ($package_builds_tree)"
    target=$(package_build_target "$dir")
    [[ " ${package_targets[*]} " == *" $target "* ]] ||
      package_builds_fail "$dir: a build for $target, which is not packaged (${package_targets[*]})"
    [ -z "${package_build[$target]:-}" ] ||
      package_builds_fail "$dir and ${package_build[$target]}: two builds for $target"
    why=()
    [ "$(package_build_value "$dir" compiler)" = gcc ] || why+=("compiler $(package_build_value "$dir" compiler), not g++")
    [ "$(package_cache_value "$dir" CMAKE_BUILD_TYPE)" = Release ] ||
      why+=("CMAKE_BUILD_TYPE $(package_cache_value "$dir" CMAKE_BUILD_TYPE), not Release")
    [ "$(package_build_value "$dir" extended)" = OFF ] || why+=("SIZEMOD_EXTENDED_PATHS_ALWAYS")
    [ "$(package_cache_value "$dir" SIZEMOD_COVERAGE)" = OFF ] || why+=("SIZEMOD_COVERAGE")
    [ "$(package_cache_value "$dir" SIZEMOD_STATIC)" = ON ] || why+=("SIZEMOD_STATIC OFF")
    [ -z "$(package_cache_value "$dir" CMAKE_CXX_FLAGS)$(package_cache_value "$dir" CMAKE_EXE_LINKER_FLAGS)" ] ||
      why+=("flags of its own")
    ((${#why[@]} == 0)) ||
      package_builds_fail "$dir: not a release build of the packaged program ($(printf '%s, ' "${why[@]}" | sed 's/, $//'))"
    package_build[$target]=$dir
  done
}

# package_build_dir TARGET: the build folder TARGET is packaged from.
package_build_dir() {
  echo "${package_build[$1]:-$package_builds_root/build/package-$1}"
}
