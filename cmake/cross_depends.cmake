# A cross build's .deb: labelled with the target's Debian architecture, and
# its dependencies read from the shlibs files of Debian's cross libraries
# (libc6-<arch>-cross and the like), the same entries dpkg-shlibdeps would
# take from the target's installed libraries. dpkg-shlibdeps itself cannot
# run here: the target's libraries are no installed packages of its
# architecture.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${HELIOLOOP_DEBIAN_ARCH})

# The shared libraries the programs load: libc and libm, and the C++
# runtime where it is not linked in.
set(helioloop_needed "libc 6" "libm 6")
if(NOT HELIOLOOP_RUNTIME_LINK_OPTIONS)
  list(APPEND helioloop_needed "libstdc++ 6" "libgcc_s 1")
endif()
# Each one's package where no shlibs file names it.
set(helioloop_stated_libc "libc6")
set(helioloop_stated_libm "libc6")
set(helioloop_stated_libstdc++ "libstdc++6")
set(helioloop_stated_libgcc_s "libgcc-s1")

file(GLOB helioloop_shlibs /var/lib/dpkg/info/*-${HELIOLOOP_DEBIAN_ARCH}-cross.shlibs)
set(helioloop_depends "")
foreach(library IN LISTS helioloop_needed)
  set(dependency "")
  foreach(shlibs IN LISTS helioloop_shlibs)
    file(STRINGS ${shlibs} entry REGEX "^${library} ")
    if(entry)
      list(GET entry 0 entry)
      string(REPLACE "${library} " "" dependency "${entry}")
      # The cross package names the target's package with its architecture,
      # libc6:armhf (>= 2.36); in the target's own package it is plain.
      string(REPLACE ":${HELIOLOOP_DEBIAN_ARCH}" "" dependency "${dependency}")
      break()
    endif()
  endforeach()
  if(NOT dependency)
    string(REGEX REPLACE " .*" "" name "${library}")
    set(dependency ${helioloop_stated_${name}})
    message(STATUS "No shlibs file of Debian's ${HELIOLOOP_DEBIAN_ARCH} cross libraries names ${library}: "
                   "the .deb depends on ${dependency}, unversioned")
  endif()
  list(APPEND helioloop_depends "${dependency}")
endforeach()
list(REMOVE_DUPLICATES helioloop_depends)
list(JOIN helioloop_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
message(STATUS "The ${HELIOLOOP_DEBIAN_ARCH} .deb depends on ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
