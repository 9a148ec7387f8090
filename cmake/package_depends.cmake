# Run by cpack after it made the Debian package: a package without Depends would install where
# the C and C++ libraries it needs are missing, so it is removed and the packaging fails.
find_program(dpkg_deb dpkg-deb)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(depends "")
  if(dpkg_deb)
    execute_process(COMMAND "${dpkg_deb}" -f "${package}" Depends OUTPUT_VARIABLE depends
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(depends STREQUAL "")
    file(REMOVE "${package}")
    message(FATAL_ERROR "${package} has no Depends: they come from dpkg-shlibdeps (dpkg-dev), "
                        "which cpack could not run or which found no library")
  endif()
endforeach()
