# Cross-building the POSIX program for s390x with Debian's g++-s390x-linux-gnu, its tests
# run under qemu-s390x (qemu-user):
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-s390x.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(LINUX_TRIPLE s390x-linux-gnu)
set(QEMU_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
