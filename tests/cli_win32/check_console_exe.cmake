# x2816.exe is a console program (subsystem 3, Windows CUI) that imports only
# system DLLs: nothing from inpout32.dll, which it loads at run time when a port
# base is used, and no MinGW runtime DLL (libstdc++, libgcc, winpthread).
# Usage: cmake -DOBJDUMP=<objdump> -DEXE=<x2816.exe> -P check_console_exe.cmake
cmake_policy(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed: ${rc}")
endif()

string(REGEX MATCH "\nSubsystem[ \t]+([0-9a-fA-F]+)" line "${dump}")
set(subsystem "${CMAKE_MATCH_1}")
if(NOT subsystem STREQUAL "00000003")
  message(FATAL_ERROR "x2816.exe has subsystem '${subsystem}', expected 00000003 (console)")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" dll_lines "${dump}")
set(dlls "")
foreach(line IN LISTS dll_lines)
  string(REGEX REPLACE "DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" dll)
  list(APPEND dlls "${dll}")
endforeach()
set(allowed kernel32.dll msvcrt.dll winmm.dll)
foreach(dll IN LISTS dlls)
  if(NOT dll IN_LIST allowed)
    message(FATAL_ERROR "x2816.exe imports ${dll}; allowed: ${allowed}")
  endif()
endforeach()
message(STATUS "subsystem ${subsystem}; imports: ${dlls}")
