# Cross-building the POSIX program for armhf with Debian's g++-arm-linux-gnueabihf, its tests
# run under qemu-arm (qemu-user):
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(LINUX_TRIPLE arm-linux-gnueabihf)
set(QEMU_ARCH arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
