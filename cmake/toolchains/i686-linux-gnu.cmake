# Cross build for i686-linux-gnu with Debian's g++-i686-linux-gnu. The
# target's programs run on an x86-64 processor itself, through the target's
# own dynamic loader (no emulator):
#   cmake -S . -B build-i686 --toolchain cmake/toolchains/i686-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(HELIOLOOP_TRIPLE i686-linux-gnu)
set(HELIOLOOP_DEBIAN_ARCH i386)
set(HELIOLOOP_LOADER /usr/${HELIOLOOP_TRIPLE}/lib/ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
