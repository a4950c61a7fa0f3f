# x2816.exe imports nothing of inpout32.dll (it loads it when a port base is
# used, so it starts without it) and needs no MinGW runtime DLL.
# Usage: cmake -DOBJDUMP=<objdump> -DPE_FORMAT=<format> -DEXE=<x2816.exe> -P check_imports.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/pe_imports.cmake)
read_pe_imports(${OBJDUMP} ${EXE})
set(allowed kernel32.dll msvcrt.dll winmm.dll)
foreach(dll IN LISTS dlls)
  if(NOT dll IN_LIST allowed)
    message(FATAL_ERROR "x2816.exe imports ${dll}; allowed: ${allowed}")
  endif()
endforeach()
if(NOT "kernel32.dll" IN_LIST dlls)
  message(FATAL_ERROR "no import table read from ${EXE}: [${dlls}]")
endif()
# A console program: the subsystem Windows gives a console and Ctrl-C.
if(NOT dump MATCHES "Subsystem[ \t]+0*3[ \t]")
  message(FATAL_ERROR "x2816.exe is not a console program")
endif()
message(STATUS "imports: ${dlls}")
