# The tests of the Windows build, cross-compiled and run under wine: the logic tests shared
# with POSIX, the whole program on the platform in memory, the platform layer in-process, and
# the real tavisel.exe started through CreateProcess. GoogleTest is built from its source for
# the target.
set(TAVISEL_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's source tree, built for the target (Debian: googletest)")
if(NOT EXISTS ${TAVISEL_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's source was not found at ${TAVISEL_GOOGLETEST_SOURCE}; the "
                      "Windows tests need it. On Debian: apt-get install googletest. To build "
                      "without the tests, configure with -DBUILD_TESTING=OFF.")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TAVISEL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own code is not held to our warnings.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)

include(cmake/shared_tests.cmake)

set(TAVISEL_WINDOWS_TESTS
  src/driver/end_to_end_windows_test.cc
  src/platform/platform_windows_test.cc
)
# The C runtime of Windows spells the inverse of gmtime differently.
set_source_files_properties(src/calendar/day_number_test.cc PROPERTIES
                            COMPILE_DEFINITIONS timegm=_mkgmtime)
add_executable(tavisel_windows_tests
  ${TAVISEL_SHARED_TESTS}
  ${TAVISEL_WINDOWS_TESTS}
  src/driver/console_windows_test.cc
  src/driver/read_only_windows_test.cc
  src/testing/files_windows.cc
  src/testing/launcher_windows.cc
  ${TAVISEL_CLOCK_SOURCE}
)
target_link_libraries(tavisel_windows_tests PRIVATE tavisel_program tavisel_platform gtest_main)
add_dependencies(tavisel_windows_tests tavisel tavisel_fixed_clock)

# Found in the sources, not by running the binary at build time, which would start wine
# outside the fixture below.
include(GoogleTest)
gtest_add_tests(TARGET tavisel_windows_tests SOURCES ${TAVISEL_SHARED_TESTS}
                ${TAVISEL_WINDOWS_TESTS} TEST_LIST windows_tests)
# Linked as the program is, with the runtimes inside, since it has no real platform to bring them.
target_link_libraries(tavisel_memory_tests PRIVATE gtest_main)
target_link_options(tavisel_memory_tests PRIVATE -static)
gtest_add_tests(TARGET tavisel_memory_tests SOURCES ${TAVISEL_MEMORY_TESTS}
                TEST_LIST memory_tests)
list(APPEND windows_tests ${memory_tests})

# One wine prefix inside the build folder, readied and its server kept running by a fixture
# (cmake/wine_fixture.sh) around the tests.
find_program(TAVISEL_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TAVISEL_WINESERVER NAMES wineserver)
if(NOT TAVISEL_WINESERVER OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "The Windows tests run under wine: set CMAKE_CROSSCOMPILING_EMULATOR to "
                      "wine64 (the windows preset does) and install wine and wine64.")
endif()
set(wine_environment WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
                     WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d)
set(wine_fixture sh ${CMAKE_CURRENT_LIST_DIR}/wine_fixture.sh)
add_test(NAME wine_start COMMAND ${wine_fixture} start ${TAVISEL_WINESERVER}
                                 ${CMAKE_CROSSCOMPILING_EMULATOR})
add_test(NAME wine_stop COMMAND ${wine_fixture} stop ${TAVISEL_WINESERVER}
                                ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
# A filter that names no test passes in GoogleTest, so each test must report one passed.
set_tests_properties(${windows_tests} PROPERTIES FIXTURES_REQUIRED wine
                     PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [1-9][0-9]* tests?\\."
                     FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
set_tests_properties(wine_start wine_stop ${windows_tests} PROPERTIES
                     ENVIRONMENT "${wine_environment}" TIMEOUT ${TAVISEL_TEST_TIMEOUT})

# The console tests need a console, which wine gives a program on a terminal: one test that
# runs them all with a terminal around wine (cmake/console_tests.sh).
add_test(NAME windows_console
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/console_tests.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                 $<TARGET_FILE:tavisel_windows_tests> ${CMAKE_BINARY_DIR}/console_tests.json)
set_tests_properties(windows_console PROPERTIES FIXTURES_REQUIRED wine
                     ENVIRONMENT "${wine_environment}" TIMEOUT ${TAVISEL_TEST_TIMEOUT})

# The program imports nothing but the system's own libraries.
add_test(NAME windows_imports
         COMMAND sh -c "imports=$(\"$0\" -p \"$1\" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f | tr '\\n' ' ') && echo \"$imports\" && test \"$imports\" = 'KERNEL32.dll msvcrt.dll '"
                 ${CMAKE_OBJDUMP} $<TARGET_FILE:tavisel>)
set_tests_properties(windows_imports PROPERTIES TIMEOUT ${TAVISEL_TEST_TIMEOUT})

# The examples of doc/windows.md, of the help and of the zip's manual, typed at cmd under wine
# (doc/windows_examples_test.sh): a runner of one typed line, a stand-in for schtasks and one for
# the programs that the templates run, and the zip that the test of reproducible builds makes,
# unpacked where the page puts it.
foreach(helper typed_at_cmd schtasks_stand_in stand_in)
  add_executable(${helper} src/testing/${helper}_windows.cc src/testing/launcher_windows.cc)
  target_link_libraries(${helper} PRIVATE tavisel_platform)
  target_link_options(${helper} PRIVATE -municode)
endforeach()
# The end-to-end tests run the stand-in as a long copy.
add_dependencies(tavisel_windows_tests stand_in)
add_test(NAME windows_examples
         COMMAND bash ${PROJECT_SOURCE_DIR}/doc/windows_examples_test.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                 ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/reproducible/first)
set_tests_properties(windows_examples PROPERTIES FIXTURES_REQUIRED "wine;zip"
                     ENVIRONMENT "${wine_environment}" TIMEOUT ${TAVISEL_TEST_TIMEOUT})

# What the zip holds (cmake/windows_zip_test.sh): its files, their line ends, its links, and
# texts in Windows terms alone.
add_test(NAME windows_zip
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows_zip_test.sh ${PROJECT_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR}/reproducible/first)
set_tests_properties(windows_zip PROPERTIES FIXTURES_REQUIRED zip TIMEOUT ${TAVISEL_TEST_TIMEOUT})

# The read-only state file, as a user other than root (cmake/as_other_user.sh), in a wine
# prefix of that user, since root passes the permission that stands for the attribute.
add_test(NAME windows_read_only_as_other_user
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/as_other_user.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                 ${TAVISEL_WINESERVER} $<TARGET_FILE:tavisel_windows_tests>)
# It runs alone: a second wine, and on the first run a prefix being made, beside the other
# tests have made their wine starts fail now and then.
set_tests_properties(windows_read_only_as_other_user PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
