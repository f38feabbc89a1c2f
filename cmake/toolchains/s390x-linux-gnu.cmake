# Cross build for s390x-linux-gnu (64-bit, big-endian) with Debian's
# g++-s390x-linux-gnu, run under qemu-user where it is installed:
#   cmake -S . -B build-s390x --toolchain cmake/toolchains/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(HELIOLOOP_TRIPLE s390x-linux-gnu)
set(HELIOLOOP_DEBIAN_ARCH s390x)
set(HELIOLOOP_QEMU_NAME qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
