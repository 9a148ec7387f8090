// The history report on the operating system in memory: which records it writes, and how.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/memory_platform.h"
#include "testing/records.h"

namespace {

using memory_platform::FileChange;
using memory_platform::g_system;
using memory_platform::MemorySystem;
using memory_platform::RunProgramToEnd;
using testing_support::ControlRecord;
using testing_support::kReset;
using testing_support::kZeros;

const std::string kStamp = "20080 615 ";

// The calls between each lock and its unlock; a lock that is never let go ends the list.
std::vector<std::vector<std::string>> LockSpans() {
  std::vector<std::vector<std::string>> spans;
  bool locked = false;
  for (const std::string& text : memory_platform::CallTexts()) {
    if (text == "lock") {
      spans.emplace_back();
      locked = true;
    } else if (text == "unlock" || text == "close") {
      if (locked) spans.back().push_back(text);
      locked = false;
    } else if (locked) {
      spans.back().push_back(text);
    }
  }
  return spans;
}

// Codes 0 to 9 stamped, but for codes 3 and 7, whose records were never written.
std::string FileWithoutCodes3And7() {
  std::string file = ControlRecord(" 1   ") + kStamp;
  for (int code = 0; code < 10; ++code) file += code == 3 || code == 7 ? kZeros : kStamp;
  return file;
}

void StartHistory(const std::string& file) {
  g_system = MemorySystem{};
  g_system.file = file;
  g_system.clock = {2026, 12, 22, 10, 15, 30, 0};
}

// Under the lock of each reset the records are read again, and the record without a stamp is
// reset; the lock is let go before the next code's record is looked at.
TEST(HistoryCallsTest, EachResetIsAReadAndAWriteUnderItsOwnLock) {
  StartHistory(FileWithoutCodes3And7());
  EXPECT_EQ(RunProgramToEnd({"tavisel", "/HISTORY"}), 0);
  std::vector<std::vector<std::string>> expected = {
      {"read 0", "write 50 [" + kReset + "]", "unlock"},
      {"read 0", "write 90 [" + kReset + "]", "unlock"},
  };
  EXPECT_EQ(LockSpans(), expected);
  EXPECT_EQ(memory_platform::CallsOf(memory_platform::CallKind::kWrite).size(), 2u);
}

// A record is in its reset form only where both its fields are: one without a stamp whose first
// or second field alone reads as the reset form is still written as it.
TEST(HistoryCallsTest, RecordHalfInTheResetFormIsReset) {
  for (const char* half : {"    0 615 ", "0        0"}) {
    SCOPED_TRACE(half);
    std::string file = ControlRecord(" 1   ") + kStamp + half;
    for (int code = 1; code < 10; ++code) file += kReset;
    StartHistory(file);
    EXPECT_EQ(RunProgramToEnd({"tavisel", "/HISTORY"}), 0);
    EXPECT_EQ(g_system.file.substr(20, 10), kReset);
    EXPECT_EQ(memory_platform::CallsOf(memory_platform::CallKind::kWrite).size(), 1u);
  }
}

// A backup run that stamped code 3 between the report's first read and its lock keeps its
// stamp: the read under the lock sees it.
TEST(HistoryCallsTest, StampWrittenBeforeTheLockIsKept) {
  StartHistory(FileWithoutCodes3And7());
  RunProgramToEnd({"tavisel", "/HISTORY"});
  size_t first_lock = memory_platform::IndexOfCall("lock");
  std::string stamped = FileWithoutCodes3And7().replace(50, 10, kStamp);

  StartHistory(FileWithoutCodes3And7());
  g_system.changes = {FileChange{first_lock, stamped}};
  EXPECT_EQ(RunProgramToEnd({"tavisel", "/HISTORY"}), 0);
  EXPECT_EQ(g_system.file, std::string(stamped).replace(90, 10, kReset));
  EXPECT_NE(g_system.out.find("Backup 3 at 10:15"), std::string::npos);
}

// The modes that read every record read the file once, outside the lock, however many records
// they show; each of the report's resets reads the records again under its lock.
TEST(HistoryCallsTest, ModesThatReadEveryRecordReadTheFileOnce) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> reads;
  };
  const Case kCases[] = {
      {{"tavisel", "/HISTORY"}, {"read 0", "read 0", "read 0"}},
      {{"tavisel", "--check", "1d"}, {"read 0"}},
      {{"tavisel", "--list"}, {"read 0"}},
      {{"tavisel", "--pick", "3d"}, {"read 0"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.words[1]);
    StartHistory(FileWithoutCodes3And7());
    RunProgramToEnd(c.words);
    std::vector<std::string> reads;
    for (const memory_platform::Call& call :
         memory_platform::CallsOf(memory_platform::CallKind::kRead)) {
      reads.push_back(memory_platform::CallText(call));
    }
    EXPECT_EQ(reads, c.reads);
  }
}

// Where the file system has no locks, a reset still reads its record from the file first, so
// that a stamp written since the records were first read is kept.
TEST(HistoryCallsTest, StampWrittenBeforeAResetIsKeptWithoutLocks) {
  std::string stamped = FileWithoutCodes3And7().replace(50, 10, kStamp);
  StartHistory(FileWithoutCodes3And7());
  g_system.no_locks = true;
  RunProgramToEnd({"tavisel", "/HISTORY"});
  size_t first_lock = memory_platform::IndexOfCall("lock");

  StartHistory(FileWithoutCodes3And7());
  g_system.no_locks = true;
  g_system.changes = {FileChange{first_lock, stamped}};
  EXPECT_EQ(RunProgramToEnd({"tavisel", "/HISTORY"}), 0);
  EXPECT_EQ(g_system.file, std::string(stamped).replace(90, 10, kReset));
  EXPECT_NE(g_system.out.find("Backup 3 at 10:15"), std::string::npos);
}

// Today's date is fixed at start-up, before the state file is opened: a report that reaches
// its lines after midnight still counts the day it started as today, as its header did.
TEST(HistoryCallsTest, DayOfTheReportIsTheDayItStarted) {
  std::string file = ControlRecord(" 1   ") + kStamp + kZeros + "20080 1380";
  StartHistory(file);
  g_system.clock = {2026, 12, 22, 23, 59, 58, 0};
  RunProgramToEnd({"tavisel", "/HISTORY"});
  size_t open = memory_platform::IndexOfCall("open Tavisel.dat");

  StartHistory(file);
  g_system.clock = {2026, 12, 22, 23, 59, 58, 0};
  g_system.clock_changes = {{open, {2026, 12, 23, 0, 5, 0, 0}}};
  EXPECT_EQ(RunProgramToEnd({"tavisel", "/HISTORY"}), 0);
  EXPECT_NE(g_system.out.find("Backup 1 at 23:00 on 22/12/26 is-1375 Minutes Old"),
            std::string::npos)
      << g_system.out;
}

}  // namespace
