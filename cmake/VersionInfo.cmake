# x2816_version_info(TARGET LANGUAGE DESCRIPTION): a VERSIONINFO resource for a
# Windows exe, with the project's version, in one language (LANGUAGE: the
# Windows language id in hexadecimal, e.g. 0409 English, 0419 Russian).
# Windows Explorer shows it under the file's Properties > Details.
function(x2816_version_info target language description)
  if(NOT WIN32)
    return()
  endif()
  set(X2816_VI_LANGUAGE ${language})
  set(X2816_VI_DESCRIPTION "${description}")
  set(X2816_VI_FILENAME "${target}.exe")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_info.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
