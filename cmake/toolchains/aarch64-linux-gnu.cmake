# Cross build for aarch64-linux-gnu with Debian's g++-aarch64-linux-gnu, run under
# qemu-user where it is installed:
#   cmake -S . -B build-aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(HELIOLOOP_TRIPLE aarch64-linux-gnu)
set(HELIOLOOP_DEBIAN_ARCH arm64)
set(HELIOLOOP_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
