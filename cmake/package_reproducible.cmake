# Run by cpack between staging the files and packing them, so that two packages of one commit
# are the same bytes.

# A zip's entries carry their dates as local DOS times, read through the zone of this process:
# in UTC they are the same whatever the build machine's zone. The other packages hold UTC
# seconds, which no zone changes.
set(ENV{TZ} "UTC0")

# Every date in the package is the last commit's; a SOURCE_DATE_EPOCH of the caller wins.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_TAVISEL_GIT)
  execute_process(
    COMMAND "${CPACK_TAVISEL_GIT}" -C "${CPACK_TAVISEL_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE commit_date OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_status ERROR_QUIET)
  if(git_status EQUAL 0 AND commit_date MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_date}")
  endif()
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(WARNING "No SOURCE_DATE_EPOCH and no git history: the package holds the build's time.")
endif()

# cpack makes the staged folders under the umask; the package's folders are 755 whatever it is.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(folders "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND folders "${path}")
  endif()
endforeach()
file(CHMOD ${folders} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)

# The ar headers of a .deb take the mode of cpack's own files, and so the umask.
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE umask OUTPUT_STRIP_TRAILING_WHITESPACE)
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT umask STREQUAL "0022")
  message(WARNING "cpack runs under umask ${umask}: this .deb differs from one made under 0022.")
endif()
