# The simulated inpout32.dll exports the port library's two names undecorated,
# and nothing else: the program imports them by exactly these names.
# Usage: cmake -DOBJDUMP=<objdump> -DDLL=<inpout32.dll> -P check_exports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${rc}")
endif()
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" entries "${table}")
set(names "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" name "${entry}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
if(NOT names STREQUAL "Inp32;Out32")
  message(FATAL_ERROR "inpout32.dll exports [${names}], expected [Inp32;Out32]")
endif()
message(STATUS "inpout32.dll exports: ${names}")
