# x2816_def_file(VAR SOURCE): the module-definition file to build with. The
# sources spell the port library's ABI as the 32-bit build links it: __stdcall
# names carry their argument bytes (Out32@8), the DLL exports them without.
# x86_64 has one calling convention and no such decoration, so the 64-bit
# test build gets a copy with the decorations taken out.
function(x2816_def_file var source)
  get_filename_component(source ${source} ABSOLUTE)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(${var} ${source} PARENT_SCOPE)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} content)
  # Out32=Out32@8 (export an undecorated alias) and Out32@8 both become Out32.
  string(REGEX REPLACE "=[A-Za-z_][A-Za-z0-9_]*@[0-9]+" "" content "${content}")
  string(REGEX REPLACE "@[0-9]+" "" content "${content}")
  get_filename_component(name ${source} NAME)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/x86_64-${name})
  file(WRITE ${copy} "${content}")
  set(${var} ${copy} PARENT_SCOPE)
endfunction()
