# Cross build for aarch64-linux-gnu with Debian's cross compiler
# (g++-aarch64-linux-gnu), run under qemu-user where it is installed:
#   cmake -S . -B build-aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the target's test programs through the emulator.
find_program(HELIOLOOP_QEMU qemu-aarch64)
if(HELIOLOOP_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${HELIOLOOP_QEMU} -L /usr/aarch64-linux-gnu)
endif()
