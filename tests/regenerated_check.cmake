# A generated file as committed must be what its generator prints now.
#   cmake -DCOMMAND="sollya;script" -DFILE=generated -P regenerated_check.cmake
execute_process(COMMAND ${COMMAND} OUTPUT_VARIABLE now RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR now STREQUAL "")
  message(FATAL_ERROR "${COMMAND} failed (${status}): ${errors}")
endif()
file(READ "${FILE}" committed)
if(NOT now STREQUAL committed)
  message(FATAL_ERROR "${FILE} is not what ${COMMAND} prints now:\n${now}")
endif()
