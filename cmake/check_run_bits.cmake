# cmake -DRUNHEX=<path> -DPROGRAMS=<name;...> -DOUTPUT=<file> [-DPINNED=<file>] [-DEMULATOR=<command;args>]
#       -P check_run_bits.cmake
#
# Runs helioloop-runhex (through EMULATOR where given), checks that it printed
# the three derived constants and one line for each of PROGRAMS, in order,
# every figure a hex float, and writes it to OUTPUT for comparisons between
# builds. With PINNED, a file of the same form, the bits must be those.
cmake_minimum_required(VERSION 3.25)
# Lists come in with "|" between their items: a ";" does not survive the
# test's command line.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
foreach(needed RUNHEX PROGRAMS OUTPUT)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "check_run_bits.cmake: -D${needed}=... is missing")
  endif()
endforeach()

set(hex "-?0x[0-9a-f]+(\\.[0-9a-f]+)?p[-+][0-9]+")
# The lines a whole runhex output holds, as patterns.
set(wanted "aphelion_speed ${hex}" "perihelion_speed ${hex}" "mean_energy ${hex}")
foreach(program IN LISTS PROGRAMS)
  list(APPEND wanted
    "${program} maxr ${hex} minr ${hex} maxv ${hex} minv ${hex} maxe ${hex} mine ${hex} iterations [0-9]+")
endforeach()

function(check_whole text what)
  string(REGEX REPLACE "\n$" "" body "${text}")
  string(REPLACE "\n" ";" lines "${body}")
  list(LENGTH lines count)
  list(LENGTH wanted expected_count)
  if(NOT text MATCHES "\n$" OR NOT count EQUAL expected_count)
    message(FATAL_ERROR "${what} is not a whole runhex output (${expected_count} lines):\n${text}")
  endif()
  foreach(line pattern IN ZIP_LISTS lines wanted)
    if(NOT line MATCHES "^${pattern}$")
      message(FATAL_ERROR "${what}: the line\n  ${line}\nis not\n  ${pattern}")
    endif()
  endforeach()
endfunction()

execute_process(COMMAND ${EMULATOR} "${RUNHEX}" OUTPUT_VARIABLE bits ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT err STREQUAL "")
  message(FATAL_ERROR "${RUNHEX} ended with ${status}; stderr:\n${err}")
endif()
check_whole("${bits}" "${RUNHEX}'s output")
file(WRITE "${OUTPUT}" "${bits}")
if(DEFINED PINNED)
  file(READ "${PINNED}" pinned)
  check_whole("${pinned}" "${PINNED}")
  if(NOT bits STREQUAL pinned)
    message(FATAL_ERROR "this build computes other bits than ${PINNED}:\n${bits}")
  endif()
  message(STATUS "the runs' bits are those of ${PINNED}")
endif()
message(STATUS "${RUNHEX}: whole, in ${OUTPUT}")
