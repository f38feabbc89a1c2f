# The installed library: libhelioloop.a, whose public headers
# (include/helioloop/) hold data and declarations only, so that nothing a
# consumer compiles computes a figure of a run and no consumer's flags
# (-ffp-contract=fast, -march=native, -std=gnu++20) can change its bits.
# It is the programs' own physics, the very objects they link.

# Position-independent, for a consumer's shared library and the Python
# module, in every build: an executable links such objects as well, and the
# physics is compiled once for both (under the sanitizers its system runs
# take minutes). Without semantic interposition, so that the compiler still
# inlines the library's own functions into each other as it does for an
# executable.
check_cxx_compiler_flag(-fno-semantic-interposition HELIOLOOP_HAS_NO_SEMANTIC_INTERPOSITION)
set_target_properties(helioloop_physics PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(HELIOLOOP_HAS_NO_SEMANTIC_INTERPOSITION)
  target_compile_options(helioloop_physics PRIVATE -fno-semantic-interposition)
endif()

set(helioloop_public_headers helioloop.hpp kepler.hpp power.hpp run.hpp system.hpp)
if(HELIOLOOP_EXACT_POW)
  set(HELIOLOOP_EXACT_POW_BOOL true)
else()
  set(HELIOLOOP_EXACT_POW_BOOL false)
endif()
configure_file(${PROJECT_SOURCE_DIR}/include/helioloop/config.hpp.in
               ${CMAKE_BINARY_DIR}/generated/include/helioloop/config.hpp @ONLY)

# An executable is already called helioloop: the library's target has
# another name, its file and its exported name are helioloop.
add_library(helioloop_library STATIC src/library/api.cpp $<TARGET_OBJECTS:helioloop_physics>)
add_library(helioloop::helioloop ALIAS helioloop_library)
set_target_properties(helioloop_library PROPERTIES OUTPUT_NAME helioloop EXPORT_NAME helioloop
                                                   POSITION_INDEPENDENT_CODE ON)
target_include_directories(helioloop_library
  PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
         $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/generated/include>
         $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_features(helioloop_library INTERFACE cxx_std_20)
if(HELIOLOOP_HAS_NO_SEMANTIC_INTERPOSITION)
  target_compile_options(helioloop_library PRIVATE -fno-semantic-interposition)
endif()
if(HELIOLOOP_HAS_FMA_CLONE)
  set_source_files_properties(src/library/api.cpp PROPERTIES COMPILE_DEFINITIONS HELIOLOOP_HAS_FMA_CLONE)
endif()

# All of it in a component of its own, as a -dev package would hold it: a
# plain `cmake --install` installs it, the programs' packages (the default
# component) do not.
set(helioloop_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/helioloop)
install(TARGETS helioloop_library EXPORT helioloop-targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT development)
foreach(header IN LISTS helioloop_public_headers)
  install(FILES ${PROJECT_SOURCE_DIR}/include/helioloop/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/helioloop
          COMPONENT development)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/generated/include/helioloop/config.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/helioloop
          COMPONENT development)
install(EXPORT helioloop-targets NAMESPACE helioloop:: FILE helioloop-targets.cmake
        DESTINATION ${helioloop_cmake_dir} COMPONENT development)
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/helioloop-config.cmake.in
                              ${CMAKE_BINARY_DIR}/generated/helioloop-config.cmake
                              INSTALL_DESTINATION ${helioloop_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/helioloop-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/helioloop-config.cmake
              ${CMAKE_BINARY_DIR}/generated/helioloop-config-version.cmake
        DESTINATION ${helioloop_cmake_dir} COMPONENT development)

# pkg-config: the prefix found from the file's own place, so that the
# installed tree may move.
file(RELATIVE_PATH helioloop_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" helioloop_pc_to_prefix "${helioloop_pc_to_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/helioloop.pc.in ${CMAKE_BINARY_DIR}/generated/helioloop.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/helioloop.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

