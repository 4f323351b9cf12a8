#!/usr/bin/env bash
# Builds sizemod and runs every test suite the project has. Installs what the
# tests need (Debian packages) when it is missing. Usage: bash tests/run_all.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)

step() { printf '\n=== %s\n' "$*"; }

# --- What the tests need -------------------------------------------------
packages=(cmake make g++ clang libgtest-dev locales g++-mingw-w64-x86-64 wine wine64)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  step "installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# --- The Windows program, cross-built with MinGW-w64 -----------------------
win=$root/build/test-windows
step "Windows cross build"
cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DSIZEMOD_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win" -j "$jobs"

# --- The POSIX program with g++ and clang++, warnings as errors; the
# --- Windows program's end-to-end tests under Wine run with the first ----
for cxx in g++ clang++; do
  dir=build/test-$cxx
  extra=()
  [ "$cxx" = g++ ] && extra=(-DSIZEMOD_WINDOWS_BUILD="$win")
  step "POSIX build and tests ($cxx)"
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" -DSIZEMOD_WERROR=ON \
    -DCMAKE_BUILD_TYPE=Release "${extra[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
