# cmake -DRUNHEX=<path> -DPROGRAMS=<name;...> -DOUTPUT=<file> [-DPINNED=<file>] [-DEMULATOR=<command;args>]
#       -P check_run_bits.cmake
# cmake -DRUNHEX=<path> -DMETHODS=ON -DOUTPUT=<file> [-DPINNED=<file>] [-DEMULATOR=<command;args>]
#       -P check_run_bits.cmake
#
# Runs helioloop-runhex (through EMULATOR where given), checks that it printed
# the three derived constants and one line for each of PROGRAMS, in order,
# every figure a hex float, and writes it to OUTPUT for comparisons between
# builds. With METHODS instead, runs helioloop-runhex --methods and checks
# that each line is a method's run and end state, one line at least. With PINNED, a file of
# the same form, the bits must be those.
cmake_minimum_required(VERSION 3.25)
# Lists come in with "|" between their items: a ";" does not survive the
# test's command line.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
set(arguments "")
set(run_names "")
set(end_state "")
if(METHODS)
  set(arguments --methods)
  set(PROGRAMS "")
  set(run_names "[a-z0-9-]+")
endif()
foreach(needed RUNHEX PROGRAMS OUTPUT)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "check_run_bits.cmake: -D${needed}=... is missing")
  endif()
endforeach()

# No group in it: CMake's expressions take few parentheses, fewer than a
# method's line would need.
set(hex "-?0x[0-9a-f]+[.]?[0-9a-f]*p[-+][0-9]+")
# The lines a whole runhex output holds, as patterns.
set(wanted "")
if(NOT METHODS)
  set(wanted "aphelion_speed ${hex}" "perihelion_speed ${hex}" "mean_energy ${hex}")
endif()
if(METHODS)
  set(end_state " x ${hex} y ${hex} z ${hex} vx ${hex} vy ${hex} vz ${hex}")
endif()
set(run_fields "maxr ${hex} minr ${hex} maxv ${hex} minv ${hex} maxe ${hex} mine ${hex} iterations [0-9]+")
foreach(program IN LISTS PROGRAMS)
  list(APPEND wanted "${program} ${run_fields}")
endforeach()

function(check_whole text what)
  string(REGEX REPLACE "\n$" "" body "${text}")
  string(REPLACE "\n" ";" lines "${body}")
  list(LENGTH lines count)
  if(run_names AND NOT body STREQUAL "")
    # As many lines as there are, each a method's run.
    foreach(line IN LISTS lines)
      list(APPEND wanted "${run_names} ${run_fields}${end_state}")
    endforeach()
  endif()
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

execute_process(COMMAND ${EMULATOR} "${RUNHEX}" ${arguments} OUTPUT_VARIABLE bits ERROR_VARIABLE err RESULT_VARIABLE status)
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
