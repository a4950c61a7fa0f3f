# Included by the checks that read the Windows files: reads an exe's import
# table with objdump and checks the file's format (check_pe_format below).
# Sets `dump` (objdump -p's whole output) and `dlls` (the imported DLLs' names,
# lower case) in the including script.
# sorted_matches(VAR TEXT MATCH FROM TO): each match of MATCH in TEXT, turned
# by replacing FROM with TO, sorted; what the checks compare with a list.
function(sorted_matches var text match from to)
  string(REGEX MATCHALL "${match}" matches "${text}")
  set(items "")
  foreach(m IN LISTS matches)
    string(REGEX REPLACE "${from}" "${to}" item "${m}")
    list(APPEND items "${item}")
  endforeach()
  list(SORT items)
  set(${var} "${items}" PARENT_SCOPE)
endfunction()

function(read_pe_imports objdump exe)
  execute_process(COMMAND ${objdump} -p ${exe} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${objdump} -p ${exe} failed: ${rc}")
  endif()
  check_pe_format("${out}" ${exe})
  string(TOLOWER "${out}" lower)
  sorted_matches(names "${lower}" "dll name: [^\n]+" "dll name: " "")
  set(dump "${out}" PARENT_SCOPE)
  set(dlls "${names}" PARENT_SCOPE)
endfunction()

# Fails unless objdump -p's output `dump` is of a PE file of the build's
# machine: PE_FORMAT pei-i386 (PE32, the shipped 32-bit files) or pei-x86-64
# (PE32+, the 64-bit test build).
function(check_pe_format dump file)
  if(PE_FORMAT STREQUAL "pei-i386")
    set(magic "010b[ \t]+\\(PE32\\)")
  elseif(PE_FORMAT STREQUAL "pei-x86-64")
    set(magic "020b[ \t]+\\(PE32\\+\\)")
  else()
    message(FATAL_ERROR "PE_FORMAT is pei-i386 or pei-x86-64, not [${PE_FORMAT}]")
  endif()
  string(REGEX MATCH "file format [^\n]+" format "${dump}")
  if(NOT format STREQUAL "file format ${PE_FORMAT}" OR NOT dump MATCHES "\nMagic[ \t]+${magic}")
    string(REGEX MATCH "\nMagic[^\n]+" found "${dump}")
    message(FATAL_ERROR "${file}: ${format},${found}; expected ${PE_FORMAT}")
  endif()
endfunction()
