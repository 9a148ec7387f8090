# Install rules and the Debian package.
include(GNUInstallDirs)

install(TARGETS tavisel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/tavisel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavisel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tavisel maintainers")
set(CPACK_PACKAGE_CONTACT "Tavisel maintainers <tavisel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "tavisel runs a backup command (cp, tar, rsync, ...) with a one-digit code\n\
in place of every @ of it. Each run takes the next code from a fixed\n\
rotation of 200 positions, so ten targets are reused in turn and hold copies\n\
of many ages. The date and time of each run are kept in a small file of the\n\
current folder, and tavisel /HISTORY shows how old each code's copy is.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
