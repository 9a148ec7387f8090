# What the POSIX and the Windows test builds share: the timeout, the build of the program with a
# set clock, the logic tests that run on both, and the in-process tests of the whole program on
# the operating system in memory. Shell words, the interpreter through /bin/sh,
# and every test that runs the binary through fork, a terminal, setuid or signals, are POSIX's
# alone.

# Every test ends within a minute, so that a fault that loops fails instead of hanging.
set(TAVISEL_TEST_TIMEOUT 60)

# The real program, but with the clock that TAVISEL_TEST_CLOCK sets.
add_executable(tavisel_fixed_clock src/driver/main.cc src/testing/fixed_clock.cc)
target_link_libraries(tavisel_fixed_clock PRIVATE tavisel_program tavisel_platform)

set(TAVISEL_SHARED_TESTS
  src/backup/rotation_test.cc
  src/backup/run_warnings_test.cc
  src/calendar/clock_minutes_test.cc
  src/calendar/day_number_test.cc
  src/calendar/system_time_test.cc
  src/console/console_writer_test.cc
  src/driver/argument_text_test.cc
  src/driver/help_test.cc
  src/driver/option_values_test.cc
  src/number/number_format_test.cc
  src/number/number_read_test.cc
  src/number/number_value_test.cc
)

# The whole program on the operating system in memory, for what the binary cannot show: syncs,
# locks, the order of writes, a call that fails. Each platform's file links GoogleTest's main.
set(TAVISEL_MEMORY_TESTS
  src/backup/backup_run_calls_test.cc
  src/driver/driver_calls_test.cc
  src/failure/memory_reserve_calls_test.cc
  src/history/history_calls_test.cc
  src/state/state_file_calls_test.cc
)
add_executable(tavisel_memory_tests ${TAVISEL_MEMORY_TESTS} src/testing/failing_allocation.cc)
target_link_libraries(tavisel_memory_tests PRIVATE tavisel_program tavisel_memory_platform)
