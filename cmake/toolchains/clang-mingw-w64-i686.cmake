# Cross-building the 32-bit (x86) Windows program with clang and lld (clang,
# lld and Debian's g++-mingw-w64-i686 for the headers and libraries):
#   cmake -S . -B build-win32-clang -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/clang-mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLE i686-w64-mingw32)
set(CLANG_TARGET i686-w64-windows-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64.cmake)
