#!/usr/bin/env bash
# Builds the packages into dist/: sizemod-*.tar.gz and sizemod_*.deb for
# POSIX, sizemod-*-windows-x86_64.zip (the .exe and README) for Windows.
#   bash cmake/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
rm -rf dist
mkdir -p dist
for platform in posix windows; do
  dir=build/package-$platform
  args=(-DCMAKE_BUILD_TYPE=Release -DSIZEMOD_TESTS=OFF)
  [ $platform = windows ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake")
  cmake -S . -B "$dir" "${args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
  (cd "$dir" && cpack -B "$root/dist" >/dev/null)
done
rm -rf dist/_CPack_Packages
ls -l dist
