# The tests: a GoogleTest binary on the real platform and one on the platform in memory, a build
# of the program with a set clock for the dated runs, and the checks of the manual page, of the
# documented examples and facts, of the rotation pictures and of the systemd units.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  message(FATAL_ERROR "GoogleTest was not found; the tests need it. On Debian or Ubuntu: "
                      "apt-get install libgtest-dev. To build without the tests, configure "
                      "with -DBUILD_TESTING=OFF.")
endif()

include(cmake/shared_tests.cmake)

add_executable(tavisel_tests
  ${TAVISEL_SHARED_TESTS}
  src/backup/backup_run_test.cc
  src/backup/interpreter_call_test.cc
  src/driver/driver_test.cc
  src/driver/fault_test.cc
  src/driver/folder_option_test.cc
  src/driver/hand_edited_test.cc
  src/driver/mistakes_test.cc
  src/driver/options_test.cc
  src/failure/run_error_test.cc
  src/history/freshness_test.cc
  src/history/history_test.cc
  src/history/listing_test.cc
  src/platform/output_posix_test.cc
  src/platform/posix_test.cc
  src/platform/shell_words_test.cc
  src/state/state_file_test.cc
  src/testing/binary.cc
  src/testing/failing_allocation.cc
  src/testing/process.cc
  ${TAVISEL_CLOCK_SOURCE}
)
target_link_libraries(tavisel_tests PRIVATE tavisel_program tavisel_platform GTest::gtest_main)
target_compile_definitions(tavisel_tests PRIVATE
  TAVISEL_BINARY="$<TARGET_FILE:tavisel>"
  TAVISEL_FIXED_CLOCK_BINARY="$<TARGET_FILE:tavisel_fixed_clock>")
add_dependencies(tavisel_tests tavisel tavisel_fixed_clock)
include(GoogleTest)
gtest_discover_tests(tavisel_tests DISCOVERY_TIMEOUT 30
                     PROPERTIES TIMEOUT ${TAVISEL_TEST_TIMEOUT})
target_link_libraries(tavisel_memory_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(tavisel_memory_tests DISCOVERY_TIMEOUT 30
                     PROPERTIES TIMEOUT ${TAVISEL_TEST_TIMEOUT})

add_test(NAME manual_page_lint
         COMMAND sh ${PROJECT_SOURCE_DIR}/doc/lint-manual.sh ${PROJECT_SOURCE_DIR}/doc/tavisel.1)
add_test(NAME documented_examples
         COMMAND bash ${PROJECT_SOURCE_DIR}/doc/examples_test.sh $<TARGET_FILE:tavisel>
                 $<TARGET_FILE:tavisel_fixed_clock>)
add_test(NAME rotation_pictures
         COMMAND bash ${PROJECT_SOURCE_DIR}/doc/rotation-pictures.sh --check $<TARGET_FILE:tavisel>)
add_test(NAME documented_facts
         COMMAND bash ${PROJECT_SOURCE_DIR}/doc/facts_test.sh $<TARGET_FILE:tavisel>)
add_test(NAME systemd_units
         COMMAND bash ${PROJECT_SOURCE_DIR}/systemd/units_test.sh $<TARGET_FILE:tavisel>)
set_tests_properties(manual_page_lint documented_examples documented_facts rotation_pictures
                     systemd_units
                     PROPERTIES TIMEOUT ${TAVISEL_TEST_TIMEOUT})
