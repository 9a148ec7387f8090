# Install rules, the Debian package with its systemd units (package preset), the tarball of the static build (release
# preset) and the Windows zip (windows preset). A plain cmake --install puts the program and its
# manual page under the prefix, and nothing else.
include(GNUInstallDirs)

# What every package says of itself, whatever its generator.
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
set(CPACK_STRIP_FILES ON)
# Dates from the last commit and fixed folder modes, set when cpack runs.
find_package(Git QUIET)
set(CPACK_TAVISEL_GIT "${GIT_EXECUTABLE}")
set(CPACK_TAVISEL_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_reproducible.cmake)

# The pages, pictures and manual page's source that README.md links to, so that its links hold
# in an unpacked tarball (the Windows zip has a README of its own).
set(TAVISEL_LINKED_DOCS
    ${PROJECT_SOURCE_DIR}/doc/design.md ${PROJECT_SOURCE_DIR}/doc/development.md
    ${PROJECT_SOURCE_DIR}/doc/performance.md ${PROJECT_SOURCE_DIR}/doc/windows.md
    ${PROJECT_SOURCE_DIR}/doc/rotation.svg ${PROJECT_SOURCE_DIR}/doc/rotation-daily.svg
    ${PROJECT_SOURCE_DIR}/doc/tavisel.1)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_package.cmake)
  return()
endif()

install(TARGETS tavisel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(TAVISEL_PACKAGE)
  # The compiler's name and version in .comment serve no one at run time; Debian strips them.
  add_custom_command(TARGET tavisel POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:tavisel>
                     VERBATIM)
  # Debian wants the manual page, the changelog and a README this large gzipped; -n keeps the
  # file's name and time out of the bytes, so that two builds give the same file.
  find_program(TAVISEL_GZIP gzip REQUIRED)
  set(package_doc ${CMAKE_CURRENT_BINARY_DIR}/package-doc)
  foreach(pair "doc/tavisel.1;tavisel.1" "doc/changelog;changelog" "README.md;README.md")
    list(GET pair 0 source)
    list(GET pair 1 name)
    add_custom_command(
      OUTPUT ${package_doc}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${package_doc}/${name}
      COMMAND ${TAVISEL_GZIP} -9nf ${package_doc}/${name}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
      VERBATIM)
  endforeach()
  add_custom_target(tavisel_package_doc ALL DEPENDS ${package_doc}/tavisel.1.gz
                                                    ${package_doc}/changelog.gz
                                                    ${package_doc}/README.md.gz)
  install(FILES ${package_doc}/tavisel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/copyright ${package_doc}/changelog.gz
                ${package_doc}/README.md.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The template units of a job, in the folder of the units that packages ship.
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/systemd/tavisel@.service
                ${CMAKE_CURRENT_SOURCE_DIR}/systemd/tavisel@.timer
          DESTINATION lib/systemd/system)
else()
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/tavisel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The tarball's own component, left out of a plain install.
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tarball EXCLUDE_FROM_ALL)
  install(FILES ${TAVISEL_LINKED_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc COMPONENT tarball
          EXCLUDE_FROM_ALL)
endif()

if(TAVISEL_PACKAGE)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # cpack leaves Depends out, and still succeeds, when it cannot run these; the build stops
  # first, and the package is checked for its Depends at the end.
  foreach(tool file dpkg-shlibdeps)
    find_program(TAVISEL_TOOL_${tool} ${tool})
    if(NOT TAVISEL_TOOL_${tool})
      message(FATAL_ERROR "The package's Depends need ${tool}: install file and dpkg-dev.")
    endif()
  endforeach()
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/package_depends.cmake)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME
      ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/tarball_owner.cmake)
  # The program and its page, then the tarball's README and LICENSE.
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
      "${CMAKE_BINARY_DIR};${PROJECT_NAME};tarball;/")
endif()
include(CPack)
