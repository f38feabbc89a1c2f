# Shared by the per-target toolchain files: Debian's cross compiler for
# HELIOLOOP_TRIPLE, its libraries under /usr/<triple>, the package
# architecture HELIOLOOP_DEBIAN_ARCH, and what runs the target's programs:
# the target's loader HELIOLOOP_LOADER where this processor runs its code,
# else qemu-user's HELIOLOOP_QEMU_NAME where it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${HELIOLOOP_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${HELIOLOOP_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the target's test programs through the loader or the emulator.
if(HELIOLOOP_LOADER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${HELIOLOOP_LOADER} --library-path /usr/${HELIOLOOP_TRIPLE}/lib)
else()
  find_program(HELIOLOOP_QEMU ${HELIOLOOP_QEMU_NAME})
  if(HELIOLOOP_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${HELIOLOOP_QEMU} -L /usr/${HELIOLOOP_TRIPLE})
  endif()
endif()
