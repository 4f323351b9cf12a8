# Shared by the clang + lld toolchain files for the Windows program: clang
# with lld, on Debian's MinGW-w64 headers, C runtime and GCC's C++ library
# (the win32 threads flavour that the g++ build links). MINGW_TRIPLE names
# them (x86_64-w64-mingw32, i686-w64-mingw32), CLANG_TARGET is clang's name
# for the target; CMAKE_SYSTEM_PROCESSOR is set first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${CLANG_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${CLANG_TARGET})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_SYSROOT /usr/${MINGW_TRIPLE})
# clang does not find Debian's GCC folder for MinGW-w64 by itself: its C++
# headers and libraries are named here (one GCC version is installed).
file(GLOB gcc_dirs /usr/lib/gcc/${MINGW_TRIPLE}/*-win32)
list(GET gcc_dirs 0 gcc_dir)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${gcc_dir}/include/c++ -isystem ${gcc_dir}/include/c++/${MINGW_TRIPLE}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gcc_dir}")
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
