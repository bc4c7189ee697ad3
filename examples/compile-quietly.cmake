# Compiles one example macro with tarvessa. Its banner and messages are shown only when
# the compile fails, so a build prints no banner for every example it compiles.
execute_process(
  COMMAND ${TARVESSA} /i${TEXT} /o${MACRO}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Compiling ${TEXT} failed (status ${status}):\n${err}${out}")
endif()
if(NOT out STREQUAL "")
  message("${TEXT}:\n${out}")
endif()
