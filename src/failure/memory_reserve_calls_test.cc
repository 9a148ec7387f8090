// Running out of memory at any allocation of any mode, on the operating system in memory: the
// run ends as any failure ends it, never with an abort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error_number.h"
#include "failure/memory_reserve.h"
#include "testing/failing_allocation.h"
#include "testing/memory_platform.h"
#include "testing/records.h"

namespace {

using memory_platform::g_system;
using testing_support::ControlRecord;
using testing_support::kReset;
using testing_support::kZeros;

const std::string kCopy = " 7600 100 ";

// The memory platform's own logs are given their room first, so that what the test counts and
// fails are the program's allocations, and the room after a failure is the program's.
void StartSystem() {
  g_system = memory_platform::MemorySystem{};
  g_system.file = ControlRecord(" 0   ") + kZeros + kZeros + kCopy;
  g_system.clock = memory_platform::kDecemberClock;
  g_system.calls.reserve(256);
  g_system.stream_writes.reserve(256);
  g_system.out.reserve(1 << 16);
  g_system.err.reserve(1 << 12);
  g_system.gathered.reserve(1 << 16);
}

// Runs with allocation `number` failing (0: none) and gives the exit status; `*allocations`
// tells how many the run made.
int RunFailingAllocation(const std::vector<std::string>& words, size_t number,
                         size_t* allocations = nullptr) {
  StartSystem();
  testing_support::FailAllocationNumber(number, kReservedBytes);
  int status = memory_platform::RunProgramToEnd(words);
  if (allocations != nullptr) *allocations = testing_support::AllocationsMade();
  testing_support::FailAllocationNumber(0, 0);
  return status;
}

// Out of memory anywhere is error 7, with its report (UNKNOWN's line and 3 for the check, 3 for
// the scripts' modes) and a plain line; the memory given back for the end is enough for it. A
// code's record that the run cleared for a command that never started holds its copy again.
TEST(MemoryReserveCallsTest, OutOfMemoryAtEveryAllocationOfEveryMode) {
  const struct {
    std::vector<std::string> words;
    int status;
  } modes[] = {
      {{"tavisel", "true @"}, kOutOfMemory},
      {{"tavisel", "rm -rf backup/set-@ && cp -a docs backup/set-@"}, kOutOfMemory},
      {{"tavisel"}, kOutOfMemory},
      {{"tavisel", "/HISTORY"}, kOutOfMemory},
      {{"tavisel", "-n", "true @"}, kOutOfMemory},
      {{"tavisel", "--help"}, kOutOfMemory},
      {{"tavisel", "--version"}, kOutOfMemory},
      {{"tavisel", "--no-such-option"}, kOutOfMemory},
      {{"tavisel", "--list"}, 3},
      {{"tavisel", "--pick", "0"}, 3},
      {{"tavisel", "--check", "1d"}, 3},
  };
  for (const auto& mode : modes) {
    // The second run counts: the first one also builds what the program keeps from run to run.
    size_t allocations = 0;
    RunFailingAllocation(mode.words, 0);
    RunFailingAllocation(mode.words, 0, &allocations);
    for (size_t number = 1; number <= allocations; ++number) {
      SCOPED_TRACE(mode.words.back() + ", allocation " + std::to_string(number));
      int status = RunFailingAllocation(mode.words, number);
      EXPECT_EQ(status, mode.status);
      EXPECT_NE(g_system.err.find("Out of memory"), std::string::npos) << g_system.err;
      bool ran = !memory_platform::CallsOf(memory_platform::CallKind::kInterpreter).empty();
      std::string code_record = g_system.file.substr(30, 10);
      if (!ran) {
        EXPECT_EQ(code_record, kCopy);
      } else {
        EXPECT_TRUE(code_record == kReset || code_record == memory_platform::kDecemberStamp)
            << code_record;
      }
      EXPECT_FALSE(g_system.file_open || g_system.locked);
    }
  }
}

}  // namespace
