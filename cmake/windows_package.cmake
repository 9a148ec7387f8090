# The Windows zip: tavisel.exe, the Windows page as its README, LICENSE and the manual page as
# text, in one folder that the user unpacks anywhere; what it says of itself is set in
# packaging.cmake. Its texts speak of Windows alone, link nothing outside the zip, and have
# CR LF line ends. The manual page is rendered by mandoc where the build machine has it, and
# shipped as its source (tavisel.1) where it has not.
install(TARGETS tavisel RUNTIME DESTINATION .)
set(zip_texts)
foreach(pair "doc/windows.md;README.md" "LICENSE;LICENSE")
  list(GET pair 0 source)
  list(GET pair 1 name)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/zip-text/${name})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/${source} -DOUTPUT=${output} -P
            ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
    VERBATIM)
  list(APPEND zip_texts ${output})
endforeach()
add_custom_target(tavisel_zip_texts ALL DEPENDS ${zip_texts})
install(FILES ${zip_texts} DESTINATION .)

find_program(TAVISEL_MANDOC mandoc)
if(TAVISEL_MANDOC)
  set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/tavisel.txt)
  add_custom_command(
    OUTPUT ${manual_text}
    COMMAND ${CMAKE_COMMAND} -DMANDOC=${TAVISEL_MANDOC} -DSOURCE=${PROJECT_SOURCE_DIR}/doc/tavisel.1
            -DOUTPUT=${manual_text} -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/tavisel.1 ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
    VERBATIM)
  add_custom_target(tavisel_manual_text ALL DEPENDS ${manual_text})
  install(FILES ${manual_text} DESTINATION .)
else()
  message(WARNING "mandoc was not found: the zip holds the manual page's source, tavisel.1.")
  install(FILES ${PROJECT_SOURCE_DIR}/doc/tavisel.1 DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x86_64)
# The linker stripped tavisel.exe already (CMakeLists.txt).
set(CPACK_STRIP_FILES OFF)
include(CPack)

# Two builds of one commit in different folders make the same zip.
if(BUILD_TESTING)
  add_test(NAME windows_reproducible_zip
           COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/reproducible_zip.sh ${PROJECT_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/reproducible)
  # Alone, so that its two builds take no processor from the wine tests.
  set_tests_properties(windows_reproducible_zip PROPERTIES TIMEOUT 600 FIXTURES_SETUP zip
                                                           RUN_SERIAL TRUE)
endif()
