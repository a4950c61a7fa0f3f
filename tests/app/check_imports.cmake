# The program imports Out32 and Inp32 by name from inpout32.dll, so the same exe
# runs with the real port library or the simulated board beside it; and it needs
# no MinGW runtime DLL, only the system's own.
# Usage: cmake -DOBJDUMP=<objdump> -DPE_FORMAT=<format> -DEXE=<x2816prog.exe> -P check_imports.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/pe_imports.cmake)
read_pe_imports(${OBJDUMP} ${EXE})
set(allowed inpout32.dll kernel32.dll user32.dll comdlg32.dll winmm.dll msvcrt.dll)
foreach(dll IN LISTS dlls)
  if(NOT dll IN_LIST allowed)
    message(FATAL_ERROR "x2816prog.exe imports ${dll}; allowed: ${allowed}")
  endif()
endforeach()

# The names listed under inpout32.dll, up to the next DLL's section.
string(REGEX MATCH "DLL Name: inpout32.dll\n([^\n]*\n)*" section "${dump}")
string(REGEX REPLACE "\n[ \t]*\n.*" "\n" section "${section}")
sorted_matches(names "${section}" "[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z0-9_@]+\n"
               ".*[ \t]([A-Za-z0-9_@]+)\n$" "\\1")
if(NOT names STREQUAL "Inp32;Out32")
  message(FATAL_ERROR "x2816prog.exe imports [${names}] from inpout32.dll, expected [Inp32;Out32]")
endif()
message(STATUS "imports: ${dlls}; from inpout32.dll: ${names}")
