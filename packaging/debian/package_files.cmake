# Installed only into the Debian package (the component "debian"): what Debian
# asks of every package beyond the install rules. The manual page goes
# compressed, the package carries its copyright and its Debian changelog
# (gzip -9n: the same input gives the same bytes), and lintian's overrides
# with the reason for each.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(doc ${root}/share/doc/x2816)
execute_process(COMMAND gzip -9nf ${root}/share/man/man1/x2816.1 COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${doc})
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog
                OUTPUT_FILE ${doc}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/lintian-overrides ${root}/share/lintian/overrides/x2816
               COPYONLY)
