# Included by the import checks: reads an exe's import table with objdump.
# Sets `dump` (objdump -p's whole output) and `dlls` (the imported DLLs' names,
# lower case) in the including script.
function(read_pe_imports objdump exe)
  execute_process(COMMAND ${objdump} -p ${exe} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${objdump} -p ${exe} failed: ${rc}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" dll_lines "${out}")
  set(names "")
  foreach(line IN LISTS dll_lines)
    string(REGEX REPLACE "DLL Name: " "" dll "${line}")
    string(TOLOWER "${dll}" dll)
    list(APPEND names "${dll}")
  endforeach()
  set(dump "${out}" PARENT_SCOPE)
  set(dlls "${names}" PARENT_SCOPE)
endfunction()
