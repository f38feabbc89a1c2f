# Packages of the three programs, the two user commands, their manual pages,
# the plot scripts and the package's own documents: `cpack` in a release build makes a .deb
# and a .tar.gz.

# Compressed as Debian wants them; -n leaves out the name and time, so the
# same page gives the same bytes.
find_program(HELIOLOOP_GZIP gzip)
function(helioloop_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND ${HELIOLOOP_GZIP} -9nc ${source} OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Each page names the version it describes, in its footer and its text: it
# must be this one.
set(helioloop_pages helioloop ${HELIOLOOP_COMMAND_NAMES})
foreach(name ${helioloop_pages})
  file(READ ${PROJECT_SOURCE_DIR}/man/${name}.1 page)
  string(FIND "${page}" "\"helioloop ${PROJECT_VERSION}\" \"User Commands\"" in_footer)
  string(FIND "${page}" "This page describes helioloop ${PROJECT_VERSION}." in_text)
  if(in_footer EQUAL -1 OR in_text EQUAL -1)
    message(FATAL_ERROR "man/${name}.1 does not describe version ${PROJECT_VERSION} in its footer and its text")
  endif()
endforeach()

set(man_dir ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${man_dir})
if(HELIOLOOP_GZIP)
  set(page_suffix .1.gz)
  foreach(name ${helioloop_pages})
    helioloop_gzip(${PROJECT_SOURCE_DIR}/man/${name}.1 ${man_dir}/${name}.1.gz)
  endforeach()
  helioloop_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  set(page_suffix .1)
  foreach(name ${helioloop_pages})
    configure_file(${PROJECT_SOURCE_DIR}/man/${name}.1 ${man_dir}/${name}.1 COPYONLY)
  endforeach()
endif()
# One page covers the three programs, the siblings' names link to it; each
# user command has its own.
foreach(name ${helioloop_pages})
  install(FILES ${man_dir}/${name}${page_suffix} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(siblings ${HELIOLOOP_PROGRAMS})
list(REMOVE_ITEM siblings helioloop)
foreach(sibling IN LISTS siblings)
  file(CREATE_LINK helioloop${page_suffix} ${man_dir}/${sibling}${page_suffix} SYMBOLIC)
  install(FILES ${man_dir}/${sibling}${page_suffix} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The documents the manual page's SEE ALSO names, laid out as in the source
# so that their links hold: README.md, the pages and figures under docs/.
# The licence the README links is installed as copyright, as Debian names
# it, so the installed README links that.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REPLACE "[LICENSE](LICENSE)" "[copyright](copyright)" installed_readme "${readme}")
if(installed_readme STREQUAL readme)
  message(FATAL_ERROR "README.md no longer links [LICENSE](LICENSE): say in cmake/packaging.cmake what the installed README links instead")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/installed-doc/README.md "${installed_readme}")
install(FILES ${CMAKE_BINARY_DIR}/installed-doc/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.svg")

# Every file an install and the packages must hold, under the prefix, sorted:
# each program's and command's binary and page, and the documents
# packaging/installed-documents lists. The install test and the package
# checks hold what is installed to it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/installed-documents)
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/installed-documents installed_files)
# The plot scripts and bodies files the list names under share/helioloop,
# from tools/ or data/.
foreach(file IN LISTS installed_files)
  if(file MATCHES "^share/helioloop/([^/]+)$")
    set(from ${PROJECT_SOURCE_DIR}/tools/${CMAKE_MATCH_1})
    if(NOT EXISTS ${from})
      set(from ${PROJECT_SOURCE_DIR}/data/${CMAKE_MATCH_1})
    endif()
    install(FILES ${from} DESTINATION ${CMAKE_INSTALL_DATADIR}/helioloop)
  endif()
endforeach()
foreach(name IN LISTS HELIOLOOP_INSTALLED)
  list(APPEND installed_files ${CMAKE_INSTALL_BINDIR}/${name} ${CMAKE_INSTALL_MANDIR}/man1/${name}${page_suffix})
endforeach()
list(SORT installed_files)
list(JOIN installed_files "\n" installed_files)
set(HELIOLOOP_INSTALLED_FILES ${CMAKE_BINARY_DIR}/installed-files)
file(CONFIGURE OUTPUT ${HELIOLOOP_INSTALLED_FILES} CONTENT "${installed_files}\n" @ONLY)

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME helioloop)
set(CPACK_PACKAGE_VENDOR "The helioloop developers")
set(CPACK_PACKAGE_CONTACT "The helioloop developers <helioloop@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "deterministic simulation of one year of the Earth's orbit")
set(CPACK_PACKAGE_DESCRIPTION
    "helioloop integrates the Earth's orbit around the Sun over one Julian year\n"
    "with a fixed-step semi-implicit Euler method and reports the orbit's\n"
    "extremes, the relative energy error of the integrator and the run's time.\n"
    "Every figure but the run's time is exactly rounded and the same on every\n"
    "platform whose pow is accurate to about an ulp.\n"
    "helioloop-energy and helioloop-baseline make the same kind of run with\n"
    "other settings. helioloop-orbit makes it with any step, span and method\n"
    "and writes it as CSV; helioloop-study measures the energy error against\n"
    "the step and over a century.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_STRIP_FILES ON)
# The files of the default component, which are every file installed: with
# a component named, the staging install keeps its list of them in a
# manifest of its own and leaves a user's build/install_manifest.txt alone.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME};/")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(NOT CMAKE_CROSSCOMPILING)
  find_program(HELIOLOOP_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(HELIOLOOP_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
elseif(HELIOLOOP_DEBIAN_ARCH)
  include(${CMAKE_CURRENT_LIST_DIR}/cross_depends.cmake)
else()
  # CPack would label the programs with this machine's architecture.
  message(STATUS "No Debian architecture for this target (HELIOLOOP_DEBIAN_ARCH): cpack makes no .deb")
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
