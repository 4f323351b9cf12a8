# shellcheck shell=bash
# Sourced by cmake/scripts/package.sh and tests/package_test.sh: the build
# folder each package is made from. There is one build per target: posix
# (this machine's), linux-ARCH for each packaged cross architecture
# (cmake/scripts/linux_arch.sh) and windows-x86_64 and windows-x86. A build
# named with package_builds_take serves for its target; any other target's
# is build/package-TARGET, which package.sh makes itself. A build says what
# it is in its build-target.cmake, and one that does not build the packaged
# program is refused: the packages hold the program g++ builds in a Release
# configuration, with no test-only form and nothing added.
#
# What a build does is read from what CMake keeps and generated for it:
# its cache (every setting, whatever set it: a -D, a preset, the
# environment, an initial-cache script), and every compile, link and
# install command, the generator's rules and the files configuring wrote
# (for the Makefile generator, each Makefile, CMakeFiles/*.dir/{build,
# flags}.make, link.txt and cmake_install.cmake). Each named build is first
# configured again on its own cache, as building it would, and then
# compared, with the build folder's path taken out, with a release
# configuration of the same tree made for the same target in a scratch
# folder (package_configure, as package.sh configures its own builds). The
# reference takes from the build only what changes no command of the
# program: the generator, whether the tests are built with it and warnings
# are errors (SIZEMOD_TESTS, SIZEMOD_WERROR), where its tests find the other
# builds and the target's converter modules (SIZEMOD_WINDOWS_BUILDS,
# SIZEMOD_POSIX_BUILDS, SIZEMOD_TARGET_GCONV), and the name of its
# compiler, once that is the same file as the one the release configuration
# finds. Any other setting (flags of any configuration, a launcher, a link
# rule, a standard, IPO, PIC, the strip command, a file CMake reads, an
# extra target) shows as a difference, and the build is refused with the
# first lines of it.
package_builds_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=cmake/scripts/linux_arch.sh
source "$package_builds_root/cmake/scripts/linux_arch.sh"
# shellcheck source=cmake/scripts/windows_arch.sh
source "$package_builds_root/cmake/scripts/windows_arch.sh"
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

# package_configure DIR TARGET [CMAKE ARGS...]: DIR configured as TARGET's
# release build, then with the ARGS, from this tree (or from the tree
# package_configure_tree names, with its own toolchain files). Only PATH
# (and TMPDIR) of the environment reaches CMake, which would take flags, a
# compiler, a launcher, a build type or a toolchain from it (CXXFLAGS, CXX,
# ...).
package_configure() {
  local dir=$1 target=$2 tree=${package_configure_tree:-$package_builds_root} toolchain=()
  shift 2
  case $target in
    linux-*) toolchain=("$(linux_toolchain "${target#linux-}")") ;;
    windows-*) toolchain=("$(mingw_toolchain "${target#windows-}")") ;;
  esac
  ((${#toolchain[@]} == 0)) ||
    toolchain=("-DCMAKE_TOOLCHAIN_FILE=$tree/${toolchain[0]#"$package_builds_root"/}")
  package_cmake -S "$tree" -B "$dir" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DSIZEMOD_TESTS=OFF "$@"
}

# package_reconfigure DIR: CMake run again on DIR's cache, from its tree.
package_reconfigure() {
  package_cmake -S "$(package_cache_value "$1" CMAKE_HOME_DIRECTORY)" -B "$1"
}

# package_cmake ARGS...: cmake ARGS, seeing only PATH and TMPDIR of the
# environment; its output is shown only when it fails.
package_cmake() {
  local log status=0
  log=$(mktemp "${TMPDIR:-/tmp}/sizemod-cmake.XXXXXX")
  env -i PATH="$PATH" ${TMPDIR:+"TMPDIR=$TMPDIR"} cmake "$@" >"$log" 2>&1 || status=$?
  [ "$status" = 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

# package_generated DIR [NAMES]: the files CMake generated in DIR, relative
# to it, sorted: all but its cache, logs and compiler checks, and what a
# build writes (dependencies found by the compiler, objects, programs); with
# NAMES (a file listing file names), only the files of those names.
package_generated() {
  (cd "$1" && find . \( -path './CMakeFiles/[0-9]*' -o -path ./CMakeFiles/CMakeScratch \
    -o -path ./CMakeFiles/pkgRedirects -o -path ./Testing \) -prune -o -type f \
    ! -name CMakeCache.txt ! -name '*.log' ! -name '*.yaml' ! -name cmake.check_cache ! -name progress.marks \
    ! -name 'compiler_depend.*' ! -name depend.make ! -name install_manifest.txt -printf '%P\n' |
    if [ -n "${2:-}" ]; then awk -F/ 'NR == FNR { names[$0] = 1; next } $NF in names' "$2" -; else cat; fi |
    LC_ALL=C sort)
}

# package_build_text DIR FILES: its cache (every entry, without the
# comments, and without its type, which depends on how often and how the
# build was configured; the compiler's entry, which a preset's second
# configure keeps as the name it gave, is left to the commands, which name
# the file), then each of FILES (relative to DIR), each line
# after its file's name, with DIR's path (as CMake wrote it) replaced by
# @BUILD@, and sorted: CMake orders some lists (the files it read, a
# target's dependencies) by their full paths, which differ from folder to
# folder. The files of CMake's own that the rerun rules list (its modules,
# and the compiler checks' results in CMakeFiles/VERSION/) are left out: a
# first configure reads more of them than a later one.
package_build_text() {
  local from root f
  from=$(package_cache_value "$1" CMAKE_CACHEFILE_DIR)
  root=$(package_cache_value "$1" CMAKE_ROOT)
  { echo CMakeCache.txt; cat "$2"; } | while IFS= read -r f; do
    from=$from root=$root file=$f perl -ne 'my $had = /\S/;
      if ($ENV{file} eq "CMakeCache.txt") { next if m{^(#|//|$)|^CMAKE_CXX_COMPILER:}; s/^([^:=]*):[A-Z]*=/$1=/ }
      s/\Q$ENV{from}\E/\@BUILD\@/g;
      s{"?\Q$ENV{root}\E/[^\s"]*"?}{}g;
      s{"?CMakeFiles/[0-9][^/\s"]*/[^\s"]*"?}{}g;
      print "$ENV{file}: $_" unless $had && !/\S/' "$1/$f" | LC_ALL=C sort || return 1
  done
}

# package_build_difference DIR TARGET: nothing when the build in DIR does
# what TARGET's release build does; else what differs, in a few lines.
# Fails when it cannot compare them (called as $(...), where set -e does not
# hold, each step returns its failure itself).
package_build_difference() (
  local dir=$1 target=$2 work reference args=() name value ours theirs status=0
  set -o pipefail
  work=$(mktemp -d "${TMPDIR:-/tmp}/sizemod-release.XXXXXX") || return 1
  trap 'rm -rf "$work"' EXIT
  reference=$work/build
  # From the build's own tree (this one, for package.sh).
  package_configure_tree=$(package_cache_value "$dir" CMAKE_HOME_DIRECTORY)
  args=(-G "$(package_cache_value "$dir" CMAKE_GENERATOR)")
  for name in SIZEMOD_TESTS SIZEMOD_WERROR SIZEMOD_WINDOWS_BUILDS SIZEMOD_POSIX_BUILDS SIZEMOD_TARGET_GCONV; do
    value=$(package_cache_value "$dir" "$name")
    [ -z "$value" ] || args+=("-D$name=$value")
  done
  # The native build's compiler is the one CMake finds on PATH (c++), or
  # the same file by another name (g++, as the test presets name it).
  if [ "$target" = posix ]; then
    ours=$(realpath -e -- "$(command -v c++)" 2>/dev/null) || ours="(no c++ on PATH)"
    # (A name without a folder, as a preset gives it to a configure that
    # finds a cache, is looked up on PATH.)
    value=$(package_cache_value "$dir" CMAKE_CXX_COMPILER)
    theirs=$(realpath -e -- "$(command -v -- "$value" || echo "$value")" 2>/dev/null) || theirs="(no such file)"
    [ "$ours" = "$theirs" ] || {
      echo "compiler $value ($theirs), not c++ ($ours)"
      return
    }
    args+=("-DCMAKE_CXX_COMPILER=$value")
  fi
  # Configured twice, as the build has been: a second configure adds some
  # cache entries of its own (FindPython's, say).
  package_configure "$reference" "$target" "${args[@]}" && package_reconfigure "$reference" || {
    echo "the release configuration for $target failed (above)"
    return
  }
  for name in CMAKE_MAKE_PROGRAM CMAKE_COMMAND; do
    ours=$(realpath -m -- "$(package_cache_value "$reference" "$name")")
    theirs=$(realpath -m -- "$(package_cache_value "$dir" "$name")")
    [ "$ours" = "$theirs" ] || {
      echo "$name $theirs, not $ours"
      return
    }
  done
  package_generated "$reference" >"$work/files" &&
    sed 's|.*/||' "$work/files" | sort -u >"$work/names" &&
    package_generated "$dir" "$work/names" >"$work/theirs" &&
    package_build_text "$reference" "$work/files" >"$work/release.text" &&
    package_build_text "$dir" "$work/theirs" >"$work/build.text" || return 1
  diff -U 0 "$work/release.text" "$work/build.text" >"$work/diff" || status=$?
  case $status in
    0) return ;;
    1) ;;
    *) return 1 ;;
  esac
  # The first lines that differ, each after the file it is in.
  grep -m 8 -v -e '^+++ ' -e '^--- ' -e '^@@' "$work/diff" |
    sed -e 's/^-/    the release build: /' -e 's/^+/    this build:        /'
)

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
  local dir target why difference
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
    # CMake is run again on its own cache, as building it would first, so
    # that what is compared is what it builds from this tree as it is now.
    package_reconfigure "$dir" ||
      package_builds_fail "$dir: CMake could not configure it again (above)"
    why=()
    [ "$(package_build_value "$dir" compiler)" = gcc ] || why+=("compiler $(package_build_value "$dir" compiler), not g++")
    [ "$(package_cache_value "$dir" CMAKE_BUILD_TYPE)" = Release ] ||
      why+=("CMAKE_BUILD_TYPE $(package_cache_value "$dir" CMAKE_BUILD_TYPE), not Release")
    [ "$(package_build_value "$dir" extended)" = OFF ] || why+=("SIZEMOD_EXTENDED_PATHS_ALWAYS")
    [ "$(package_cache_value "$dir" SIZEMOD_COVERAGE)" = OFF ] || why+=("SIZEMOD_COVERAGE")
    [ "$(package_cache_value "$dir" SIZEMOD_STATIC)" = ON ] || why+=("SIZEMOD_STATIC OFF")
    ((${#why[@]} == 0)) ||
      package_builds_fail "$dir: not a release build of the packaged program ($(printf '%s, ' "${why[@]}" | sed 's/, $//'))"
    difference=$(package_build_difference "$dir" "$target") ||
      package_builds_fail "$dir: could not compare it with the release build for $target (above)"
    [ -z "$difference" ] ||
      package_builds_fail "$dir: does not build what the release build for $target does:"$'\n'"$difference"
    package_build[$target]=$dir
  done
}

# package_build_dir TARGET: the build folder TARGET is packaged from.
package_build_dir() {
  echo "${package_build[$1]:-$package_builds_root/build/package-$1}"
}
