# An exe's resources, read back from the file by windres (its decompiler):
# - RESOURCES: the exact list of what it holds, "type name" each, as windres
#   names the types ("icon 1;dialog 1000;group icon 30");
# - SCRIPT (optional): the resources are those of this resource script,
#   compiled here by the same windres (the memory flags that a script states
#   and a PE file does not keep left out);
# - VERSION, LANGUAGE and NAME (optional): its version resource holds the
#   project's version, in one language (hexadecimal Windows id) with UTF-16
#   strings, and NAME as the file's name.
# Usage: cmake -DWINDRES=<windres> -DEXE=<exe> -DRESOURCES=<list> [-DSCRIPT=<rc> -DINCLUDE=<dir>]
#              [-DVERSION=<x.y.z> -DLANGUAGE=<id> -DNAME=<file name>] -P check_resources.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/pe_imports.cmake)
get_filename_component(exe_name ${EXE} NAME)

function(decompile input output_var)
  execute_process(COMMAND ${WINDRES} ${ARGN} -i ${input} -O rc OUTPUT_VARIABLE text
                  ERROR_VARIABLE error RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${WINDRES} -i ${input} -O rc failed (${rc}): ${error}")
  endif()
  # What a PE file does not store: the memory flags after a resource's name.
  string(REGEX REPLACE " (MOVEABLE|FIXED|PURE|IMPURE|PRELOAD|LOADONCALL|DISCARDABLE)" "" text "${text}")
  set(${output_var} "${text}" PARENT_SCOPE)
endfunction()

decompile(${EXE} text)
set(header "/\\* Type: ([^\n]+)\n\n   Name: ([^\n]+)\\.  \\*/")
sorted_matches(found "${text}" "${header}" "${header}" "\\1 \\2")
set(expected ${RESOURCES})
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "${exe_name} holds the resources [${found}], expected exactly [${expected}]")
endif()

if(DEFINED SCRIPT)
  # windres turns the script into a .res first; decompiled, both read alike.
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${exe_name}-script.res)
  execute_process(COMMAND ${WINDRES} -I ${INCLUDE} -i ${SCRIPT} -O res -o ${res}
                  ERROR_VARIABLE error RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${WINDRES} could not compile ${SCRIPT} (${rc}): ${error}")
  endif()
  decompile(${res} script_text)
  file(REMOVE ${res})
  if(NOT text STREQUAL script_text)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${exe_name})
    file(WRITE ${out}.rc "${text}")
    file(WRITE ${out}-script.rc "${script_text}")
    message(FATAL_ERROR "${exe_name}'s resources differ from ${SCRIPT}: compare ${out}.rc with ${out}-script.rc")
  endif()
endif()

if(DEFINED VERSION)
  string(REPLACE "." ", " numbers "${VERSION}")
  string(TOUPPER "${LANGUAGE}" language)
  string(REGEX REPLACE "^0+" "" short_language "${LANGUAGE}")
  foreach(line
      " FILEVERSION ${numbers}, 0\n" " PRODUCTVERSION ${numbers}, 0\n" " FILETYPE 0x1\n"
      "    BLOCK \"${language}04B0\"\n"
      "      VALUE \"FileVersion\", \"${VERSION}\"\n" "      VALUE \"ProductVersion\", \"${VERSION}\"\n"
      "      VALUE \"ProductName\", \"x2816prog\"\n" "      VALUE \"OriginalFilename\", \"${NAME}\"\n"
      "    VALUE \"Translation\", 0x${short_language}, 1200\n")
    string(FIND "${text}" "${line}" at)
    if(at EQUAL -1)
      string(STRIP "${line}" line)
      message(FATAL_ERROR "${exe_name}'s version resource lacks [${line}]:\n${text}")
    endif()
  endforeach()
  string(REGEX MATCHALL "\n    BLOCK \"[0-9A-Fa-f]+\"" languages "${text}")
  list(LENGTH languages count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${exe_name}'s version resource has ${count} string blocks, expected one")
  endif()
endif()
message(STATUS "${exe_name}: resources [${found}]")
