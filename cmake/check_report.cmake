# cmake -DPROGRAM=<path> -DEXPECTED=<report file> [-DEMULATOR=<command;args>] -P check_report.cmake
#
# Runs the program (through EMULATOR where given) and holds what it prints to
# the report file: status 0, nothing on stderr, the file's text first, byte
# for byte. A report file that ends in an empty line is followed by the one
# line the file leaves out, "Elapsed algorithm time: <F(3)> ms"; any other
# is the whole output. An empty or missing report file is a failure, never
# a match.
cmake_minimum_required(VERSION 3.25)
# Lists come in with "|" between their items: a ";" does not survive the
# test's command line.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
foreach(needed PROGRAM EXPECTED)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "check_report.cmake: -D${needed}=... is missing")
  endif()
endforeach()
if(NOT EXISTS "${EXPECTED}")
  message(FATAL_ERROR "no report file ${EXPECTED}")
endif()
file(READ "${EXPECTED}" expected)
if(expected STREQUAL "")
  message(FATAL_ERROR "${EXPECTED} is empty: no report to compare with")
endif()
string(REGEX MATCH "\n\n$" timed "${expected}")

execute_process(COMMAND ${EMULATOR} "${PROGRAM}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} ended with ${status}; stderr:\n${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} wrote to stderr:\n${err}")
endif()
string(LENGTH "${expected}" fixed_size)
string(SUBSTRING "${out}" 0 ${fixed_size} fixed)
if(NOT fixed STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} prints another report than ${EXPECTED}:\n${out}")
endif()
string(LENGTH "${out}" size)
if(size GREATER fixed_size)
  string(SUBSTRING "${out}" ${fixed_size} -1 rest)
else()
  set(rest "")
endif()
if(timed)
  if(NOT rest MATCHES "^Elapsed algorithm time: (0|[1-9][0-9]*)\\.[0-9][0-9][0-9] ms\n$")
    message(FATAL_ERROR "${PROGRAM}: after the report, no one timing line but:\n${rest}")
  endif()
elseif(NOT rest STREQUAL "")
  message(FATAL_ERROR "${PROGRAM}: more than the report:\n${rest}")
endif()
message(STATUS "${PROGRAM} prints ${EXPECTED}")
