# Shared by the Linux cross toolchain files: LINUX_TRIPLE names Debian's cross
# compiler (g++-LINUX_TRIPLE) and its C library folder, QEMU_ARCH the
# qemu-user emulator that runs the tests; CMAKE_SYSTEM_PROCESSOR is set first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${LINUX_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${LINUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Not the host's GoogleTest: the tests build their own from its sources.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The program is static; the test programs find the target's C and C++
# libraries through -L, and iconv's converter modules, which the tests use,
# where the target's C library (libc6:ARCH) is installed beside this
# machine's, or in SIZEMOD_TARGET_GCONV where it cannot be (tests/run_all.sh
# unpacks them there for s390x).
set(SIZEMOD_TARGET_GCONV "" CACHE PATH "The target's iconv converter modules, if not installed")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${QEMU_ARCH} -L /usr/${LINUX_TRIPLE})
if(SIZEMOD_TARGET_GCONV)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E GCONV_PATH=${SIZEMOD_TARGET_GCONV})
endif()
