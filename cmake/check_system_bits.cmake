# cmake -DSYSTEM=<path> -DBODIES=<file> -DSTEP=<s> -DSTEPS=<n> -DMETHODS=<name|...> -DOUTPUT=<file>
#       [-DARGS=<option|...>] [-DPINNED=<file>] [-DEMULATOR=<command|args>] -P check_system_bits.cmake
#
# Runs helioloop-system (through EMULATOR where given) on BODIES by each of
# METHODS for STEPS steps of STEP, and writes the last sample's rows of each,
# the method first, as one CSV to OUTPUT for comparisons between builds;
# ARGS are more options for every run (--relativity).
# With PINNED those rows must be its bytes: every run takes the correctly
# rounded power, so one file holds every build and every target.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
string(REPLACE "|" ";" METHODS "${METHODS}")
string(REPLACE "|" ";" ARGS "${ARGS}")
foreach(needed SYSTEM BODIES STEP STEPS METHODS OUTPUT)
  if(NOT DEFINED ${needed} OR "${${needed}}" STREQUAL "")
    message(FATAL_ERROR "check_system_bits.cmake: -D${needed}=... is missing")
  endif()
endforeach()

set(header "time_days,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s")
set(rows "method,${header}\n")
foreach(method IN LISTS METHODS)
  execute_process(COMMAND ${EMULATOR} "${SYSTEM}" --bodies "${BODIES}" --method ${method} --step ${STEP}
                          --steps ${STEPS} --every ${STEPS} --quiet ${ARGS}
                  OUTPUT_VARIABLE run ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status STREQUAL "0" OR NOT err STREQUAL "")
    message(FATAL_ERROR "${SYSTEM} --method ${method} ended with ${status}; stderr:\n${err}")
  endif()
  string(REGEX REPLACE "\n$" "" body "${run}")
  string(REPLACE "\n" ";" lines "${body}")
  list(POP_FRONT lines first)
  # A header, the start's rows (time 0) and as many of the last sample.
  list(FILTER lines INCLUDE REGEX "^[^,]+,[^,]+(,[^,]+)+$")
  set(start ${lines})
  list(FILTER start INCLUDE REGEX "^0,")
  list(LENGTH lines count)
  list(LENGTH start bodies)
  math(EXPR twice "2 * ${bodies}")
  if(NOT first STREQUAL header OR NOT run MATCHES "\n$" OR bodies EQUAL 0 OR NOT count EQUAL twice)
    message(FATAL_ERROR "${SYSTEM} --method ${method}: not a header, the start's rows and the last's:\n${run}")
  endif()
  list(SUBLIST lines ${bodies} -1 last)
  foreach(row IN LISTS last)
    string(APPEND rows "${method},${row}\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}" "${rows}")
if(DEFINED PINNED)
  file(READ "${PINNED}" pinned)
  if(NOT rows STREQUAL pinned)
    message(FATAL_ERROR "this build computes other bits than ${PINNED}:\n${rows}")
  endif()
  message(STATUS "the system's runs are those of ${PINNED}")
endif()
message(STATUS "${SYSTEM}: whole, in ${OUTPUT}")
