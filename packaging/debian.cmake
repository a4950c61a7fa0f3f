# Linux: the install rules, and the Debian package made from them by CPack.
set(doc share/doc/x2816)
install(TARGETS x2816 RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/cli/x2816.1 DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/cli/completion/x2816.bash
        DESTINATION share/bash-completion/completions RENAME x2816)
install(FILES ${PROJECT_SOURCE_DIR}/cli/completion/_x2816 DESTINATION share/zsh/vendor-completions)
# The users' README (the tool, the board on Linux, examples), not the
# developers' README.md of this tree.
configure_file(linux/README ${CMAKE_CURRENT_BINARY_DIR}/README @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README ${PROJECT_SOURCE_DIR}/NEWS DESTINATION ${doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # x2816_<version>-1_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The extended description: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "\
x2816 reads, programs, compares, blank-checks and erases 2 KiB x2816 EEPROMs
on the programmer board of the PC parallel port, through ppdev or raw I/O.
.
It takes raw, Intel HEX and S-record images and a block of the chip, waits
by DATA polling where the chip has it, programs only the bytes that differ if
asked, and has a simulated board for trying it without hardware.")
# The package: the install rules, then what only the package holds.
install(SCRIPT debian/package_files.cmake COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};x2816;ALL;/" "${CMAKE_BINARY_DIR};x2816;debian;/")
