# Windows: the zip. At its top the two programs and README.txt, to go beside
# the real port library; in simulator/ copies of both with the simulated
# inpout32.dll. The top never holds an inpout32.dll.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME x2816-${PROJECT_VERSION}-win32)
# The files at the zip's top, not in a folder of the zip's name: Windows'
# "Extract all" makes that folder itself.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows/cpack_config.cmake)

install(TARGETS x2816prog x2816 RUNTIME DESTINATION .)
install(TARGETS x2816prog x2816 RUNTIME DESTINATION simulator)
# The DLL alone, stripped like the exes; its import library stays out.
install(TARGETS sim_inpout32 RUNTIME DESTINATION simulator ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)

# The texts for Notepad: UTF-8 with a byte-order mark, CRLF line ends. The
# sources are plain UTF-8 with LF.
string(ASCII 239 187 191 bom)
foreach(text README.txt:README.txt simulator-README.txt:simulator/README.txt)
  string(REPLACE ":" ";" text ${text})
  list(GET text 0 source)
  list(GET text 1 target)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/windows/${source})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} content)
  string(CONFIGURE "${content}" content @ONLY)
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/zip/${target} "${bom}${content}")
  get_filename_component(folder ${target} DIRECTORY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zip/${target} DESTINATION ./${folder})
endforeach()
