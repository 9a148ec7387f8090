# Run by cpack after it made the tarball: its entries carry the owner and group of the user who
# built it, and a machine that unpacks it as root would give the files to that user's number.
# Packed again with root as owner, in the same order, with the same dates, and gzip without a
# name or time of its own.
foreach(tarball IN LISTS CPACK_PACKAGE_FILES)
  set(unpacked "${tarball}.owner")
  file(REMOVE_RECURSE "${unpacked}")
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND tar -xzf "${tarball}" -C "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND tar -tzf "${tarball}" OUTPUT_FILE "${unpacked}.list"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(
    COMMAND tar --owner=root:0 --group=root:0 --no-recursion -C "${unpacked}"
            -T "${unpacked}.list" -cf -
    COMMAND gzip -9n
    OUTPUT_FILE "${tarball}.new" COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME "${tarball}.new" "${tarball}")
  file(REMOVE_RECURSE "${unpacked}" "${unpacked}.list")
endforeach()
