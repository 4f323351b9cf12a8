# Cross-building the Windows program with clang and lld (clang, lld and
# Debian's g++-mingw-w64-x86-64 for the headers and libraries):
#   cmake -S . -B build-win-clang -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/clang-mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CLANG_TARGET x86_64-w64-windows-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64.cmake)
