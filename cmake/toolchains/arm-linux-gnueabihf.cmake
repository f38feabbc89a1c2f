# Cross build for arm-linux-gnueabihf with Debian's g++-arm-linux-gnueabihf, run under
# qemu-user where it is installed:
#   cmake -S . -B build-armhf --toolchain cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(HELIOLOOP_TRIPLE arm-linux-gnueabihf)
set(HELIOLOOP_DEBIAN_ARCH armhf)
set(HELIOLOOP_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
