# Cross-building the POSIX program for i386 with Debian's g++-i686-linux-gnu, its tests
# run under qemu-i386 (qemu-user):
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-i386.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LINUX_TRIPLE i686-linux-gnu)
set(QEMU_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
