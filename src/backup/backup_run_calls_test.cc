// A backup run on the operating system in memory: what the binary cannot show, the order of its
// calls, its syncs and locks, and the put-back when the interpreter cannot start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error_number.h"
#include "testing/memory_platform.h"
#include "testing/records.h"

namespace {

using memory_platform::CallKind;
using memory_platform::Fault;
using memory_platform::FileChange;
using memory_platform::g_system;
using memory_platform::MemorySystem;
using memory_platform::RunProgramToEnd;
using testing_support::ControlRecord;
using testing_support::kReset;
using testing_support::kZeros;

const platform::LocalTime& kClock = memory_platform::kDecemberClock;
const std::string& kStamp = memory_platform::kDecemberStamp;

void StartSystem(const std::string& file) {
  g_system = MemorySystem{};
  g_system.file = file;
  g_system.clock = kClock;
}

// Before the command, one lock: the records are read once, the position and the last run are
// written, the code's lock is taken and its record cleared and synced. The file stays open
// across the command, holding the code, and the stamp goes to it only once the name still names
// it and the record, read again under the stamp's lock, still stands as cleared; the run's end
// lets the lock go and closes the file.
TEST(BackupRunCallsTest, FirstRunWritesUnderOneLockAndSyncsTheClearedRecordBeforeTheCommand) {
  StartSystem("");
  EXPECT_EQ(RunProgramToEnd({"tavisel", "true @"}), 0);
  std::vector<std::string> expected = {
      "open Tavisel.dat",
      "lock",
      "read 0",
      "write 0 [" + ControlRecord(" 1   ") + "]",
      "write 10 [" + kStamp + "]",
      "lock-code 1",
      "write 30 [    0    0]",
      "sync",
      "unlock",
      "run true 1",
      "sync-fs",
      "lock",
      "read 0",
      "same-file",
      "write 30 [" + kStamp + "]",
  };
  EXPECT_EQ(memory_platform::CallTexts(), expected);
}

// Nothing ran, so the code's record goes back as it was: the bytes past the file's old end are
// cut off again, unless the file has grown past the record meanwhile, when another program's
// records stand there; and only in the file still so named.
TEST(BackupRunCallsTest, InterpreterThatCannotStartPutsTheRecordBackAndKeepsAGrownFile) {
  const std::string kTwoRecords = ControlRecord(" 1   ") + kStamp;
  const std::string kGrown(120, 'x');
  struct Case {
    const char* name;
    bool grows;
    bool renamed;  // the name names another file by the time of the put-back
    std::string file_after;
  };
  const Case kCases[] = {
      {"file as it was", false, false, kTwoRecords},
      {"file grown meanwhile", true, false, kGrown},
      {"name names another file", false, true, kTwoRecords + kZeros + "    0    0"},
  };
  StartSystem("");
  RunProgramToEnd({"tavisel", "true @"});
  size_t run_call = memory_platform::IndexOfCall("run true 1");
  const Fault kNoShell{run_call, memory_platform::FaultKind::kError, kFileNotFound, "no shell"};
  StartSystem("");
  g_system.faults = {kNoShell};
  RunProgramToEnd({"tavisel", "true @"});
  // The put-back's look at the name.
  size_t same_file = memory_platform::IndexOfCall("same-file");
  for (const Case& c : kCases) {
    StartSystem("");
    g_system.faults = {kNoShell};
    if (c.renamed) g_system.faults.push_back({same_file});
    if (c.grows) g_system.changes = {FileChange{run_call, kGrown}};
    EXPECT_EQ(RunProgramToEnd({"tavisel", "true @"}), kFileNotFound) << c.name;
    EXPECT_EQ(g_system.file, c.file_after) << c.name;
    EXPECT_FALSE(g_system.file_open || g_system.locked) << c.name;
  }
}

// Fail closed: a cleared record that may not be on the disk goes back as it was and the command
// does not run; a command whose status cannot be had claims no copy, whatever it did.
TEST(BackupRunCallsTest, SyncOrStatusThatFailsClaimsNoCopy) {
  const std::string kEarlier = " 7600 100 ";
  const std::string kBefore = ControlRecord(" 0   ") + kZeros + kZeros + kEarlier;
  struct Case {
    const char* name;
    const char* call;
    memory_platform::FaultKind kind;
    int error;
    std::string reason;
    std::string code_record;
    bool ran;
  };
  const Case kCases[] = {
      {"the sync before the command", "sync", memory_platform::FaultKind::kError, kDeviceIoError,
       "Input/output error", kEarlier, false},
      {"the command's status", "run true 1", memory_platform::FaultKind::kStatusLost,
       kIllegalFunctionCall, "cannot collect the status", kReset, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StartSystem(kBefore);
    RunProgramToEnd({"tavisel", "true @"});
    size_t call = memory_platform::IndexOfCall(c.call);
    StartSystem(kBefore);
    g_system.faults = {{call, c.kind, c.error, c.reason}};
    EXPECT_EQ(RunProgramToEnd({"tavisel", "true @"}), c.error);
    EXPECT_EQ(g_system.file.substr(30), c.code_record);
    EXPECT_EQ(memory_platform::CallsOf(memory_platform::CallKind::kInterpreter).size(),
              c.ran ? 1u : 0u);
    EXPECT_NE(g_system.err.find(c.reason), std::string::npos) << g_system.err;
    EXPECT_FALSE(g_system.file_open || g_system.locked);
  }
}

// A lock call that fails for another reason than a holder or a file system without locks is a
// failure of the system: the run ends with its error before its write, the code's record stays
// as it was, and the command does not run.
TEST(BackupRunCallsTest, LockCallThatFailsEndsTheRunBeforeItsWrite) {
  const std::string kBefore = ControlRecord(" 0   ") + kZeros + kZeros + " 7600 100 ";
  const struct {
    const char* call;
    std::string file_after;
  } cases[] = {
      {"lock", kBefore},
      {"lock-code 1", ControlRecord(" 1   ") + kStamp + kZeros + " 7600 100 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    StartSystem(kBefore);
    RunProgramToEnd({"tavisel", "true @"});
    size_t call = memory_platform::IndexOfCall(c.call);
    StartSystem(kBefore);
    g_system.faults = {
        {call, memory_platform::FaultKind::kCallFails, kDeviceIoError, "Input/output error"}};
    EXPECT_EQ(RunProgramToEnd({"tavisel", "true @"}), kDeviceIoError);
    EXPECT_EQ(g_system.file, c.file_after);
    EXPECT_TRUE(memory_platform::CallsOf(memory_platform::CallKind::kInterpreter).empty());
    EXPECT_EQ(g_system.err, "tavisel: Tavisel.dat: Input/output error\n");
  }
}

// A command that cut the state file short has replaced it, though the code's record survived:
// the stamp goes to no file so cut, and the run fails as for a file replaced.
TEST(BackupRunCallsTest, StampGoesToNoFileThatTheCommandCutShort) {
  std::string full = ControlRecord(" 0   ") + kZeros;
  for (int code = 0; code < 10; ++code) full += " 7600 100 ";
  StartSystem(full);
  RunProgramToEnd({"tavisel", "true @"});
  size_t stamp_lock = memory_platform::IndexOfCall("run true 1") + 2;
  // The file as the command found it, but for the records after the code's.
  const std::string cut = ControlRecord(" 1   ") + kStamp + " 7600 100 " + "    0    0";
  StartSystem(full);
  g_system.changes = {FileChange{stamp_lock, cut}};
  EXPECT_EQ(RunProgramToEnd({"tavisel", "true @"}), kFileNotFound);
  EXPECT_EQ(g_system.file, cut);
}

// The copy is made when the stamp is due, so its lock may wait ten times as long as the run's
// start; when it still cannot write, or the file is no longer the one whose record was cleared,
// or the disk did not take what the command wrote, it writes nothing, says that the copy was
// made, and fails. A look at the name that fails is its own failure. The record claims no copy.
TEST(BackupRunCallsTest, StampThatCannotBeWrittenSaysTheCopyWasMade) {
  StartSystem("");
  RunProgramToEnd({"tavisel", "true @"});
  std::vector<int64_t> waits;
  for (const memory_platform::Call& lock : memory_platform::CallsOf(CallKind::kLock)) {
    waits.push_back(lock.offset);
  }
  EXPECT_EQ(waits, (std::vector<int64_t>{3000, 30000}));
  size_t sync = memory_platform::IndexOfCall("sync-fs");
  size_t stamp_lock = memory_platform::IndexOfCall("run true 1") + 2;
  size_t same_file = memory_platform::IndexOfCall("same-file");
  const std::string kMade = "; the copy with code 1 was made but could not be recorded\n";
  const std::string kReplaced =
      "tavisel: Tavisel.dat: removed, renamed or replaced while the "
      "command ran" +
      kMade;
  const std::string kCleared = ControlRecord(" 1   ") + kStamp + kZeros + "    0    0";
  // The file starts empty, so the run begins its rotation.
  const std::string kNew =
      "tavisel: Tavisel.dat in the current folder holds no rotation yet; a new rotation starts "
      "here\n";
  struct Case {
    const char* name;
    Fault fault;
    std::vector<FileChange> changes;
    int status;
    std::string errors;
    std::string file_after;
  };
  const Case kCases[] = {
      {"lock held past the wait",
       {stamp_lock},
       {},
       kPermissionDenied,
       kNew + "tavisel: Tavisel.dat: another program holds its lock" + kMade,
       kCleared},
      {"name names another file", {same_file}, {}, kFileNotFound, kNew + kReplaced, kCleared},
      {"the name cannot be looked at",
       {same_file, memory_platform::FaultKind::kCallFails},
       {},
       kDeviceIoError,
       kNew + "tavisel: Tavisel.dat: Input/output error\n",
       kCleared},
      {"the disk does not take the copy",
       {sync},
       {},
       kDeviceIoError,
       kNew + "tavisel: Tavisel.dat: the disk did not take what was written: Input/output error" +
           kMade,
       kCleared},
      {"file emptied", {}, {FileChange{stamp_lock, ""}}, kFileNotFound, kNew + kReplaced, ""},
  };
  for (const Case& c : kCases) {
    StartSystem("");
    if (c.changes.empty()) g_system.faults = {c.fault};
    g_system.changes = c.changes;
    EXPECT_EQ(RunProgramToEnd({"tavisel", "true @"}), c.status) << c.name;
    EXPECT_EQ(g_system.err, c.errors) << c.name;
    EXPECT_EQ(g_system.file, c.file_after) << c.name;
  }
}

// A run whose code another run's command holds names the position its code came from: a
// hand-edited cursor of 100.5 is stored as 101 after the move, but its code is the one of 102.
TEST(BackupRunCallsTest, CodeInUseNamesThePositionItsCodeCameFrom) {
  const struct {
    std::string cursor;
    std::string lock;
    std::string errors;
  } cases[] = {
      {" 5   ", "lock-code 1",
       "tavisel: Tavisel.dat: code 1 is in use by another run's command; position 6 is passed "
       "over\n"},
      {"100.5", "lock-code 7",
       "tavisel: Tavisel.dat: code 7 is in use by another run's command; position 102 is passed "
       "over\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cursor);
    StartSystem(ControlRecord(c.cursor));
    RunProgramToEnd({"tavisel", "true @"});
    size_t lock = memory_platform::IndexOfCall(c.lock);
    ASSERT_LT(lock, g_system.calls.size());
    StartSystem(ControlRecord(c.cursor));
    g_system.faults = {{lock}};
    EXPECT_EQ(RunProgramToEnd({"tavisel", "true @"}), kPermissionDenied);
    EXPECT_EQ(g_system.err, c.errors);
    EXPECT_TRUE(memory_platform::CallsOf(CallKind::kInterpreter).empty());
  }
}

// Today's date is fixed at start-up: a run that waits for the file's lock across midnight
// stamps the day it started, with the time it stamps at, and its code's record gets the same.
TEST(BackupRunCallsTest, RunThatWaitsForTheLockAcrossMidnightStampsTheDayItStarted) {
  const platform::LocalTime kBeforeMidnight = {2026, 12, 22, 23, 59, 58, 0};
  const platform::LocalTime kAfterMidnight = {2026, 12, 23, 0, 5, 0, 0};
  const std::string kStampAfterTheWait = "20080 5   ";
  StartSystem("");
  g_system.clock = kBeforeMidnight;
  RunProgramToEnd({"tavisel", "true @"});
  size_t first_lock = memory_platform::IndexOfCall("lock");

  StartSystem("");
  g_system.clock = kBeforeMidnight;
  g_system.clock_changes = {{first_lock, kAfterMidnight}};
  EXPECT_EQ(RunProgramToEnd({"tavisel", "true @"}), 0);
  EXPECT_EQ(g_system.file.substr(10, 10), kStampAfterTheWait);
  EXPECT_EQ(g_system.file.substr(30, 10), kStampAfterTheWait);
}

}  // namespace
