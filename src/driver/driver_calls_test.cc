// The whole program on the operating system in memory with every call made to fail in turn, and
// with the run ended at every call as if the process were killed there: the file keeps whole
// records, a failure ends with a number and a plain line, and no code's record claims a copy
// whose command did not end with status 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error_number.h"
#include "failure/run_error.h"
#include "testing/memory_platform.h"
#include "testing/records.h"

namespace {

using memory_platform::CallKind;
using memory_platform::Fault;
using memory_platform::FaultKind;
using memory_platform::g_system;
using memory_platform::MemorySystem;
using memory_platform::RunProgramToEnd;
using testing_support::ControlRecord;
using testing_support::kReset;
using testing_support::kZeros;

const platform::LocalTime& kClock = memory_platform::kDecemberClock;
const std::string& kStamp = memory_platform::kDecemberStamp;

// Cursor 13; codes 1 and 4 hold copies, code 0 was reset, the other codes were never written.
// Position 14 gives code 4, record 7.
const std::string kStartFile =
    ControlRecord(" 13  ") + " 7612 600 " + kReset + " 7610 100 " + kZeros + kZeros + " 7612 600 ";
constexpr size_t kRunsRecord = 6;  // record 7, from 0

struct Scenario {
  const char* name;
  std::vector<std::string> words;
  int command_status;
  bool interpreter_missing;
};

const Scenario kScenarios[] = {
    {"command ending 0", {"tavisel", "true @"}, 0, false},
    {"command ending 1", {"tavisel", "false @"}, 1, false},
    {"interpreter missing", {"tavisel", "true @"}, 0, true},
    {"history report", {"tavisel", "/HISTORY"}, 0, false},
    {"freshness check", {"tavisel", "--check", "1d"}, 0, false},
};

// The fault that stands for a missing interpreter, at the interpreter's call.
Fault MissingInterpreter(size_t call) {
  return {call, FaultKind::kError, kIllegalFunctionCall, "cannot start the interpreter"};
}

// No call: the interpreter is not yet found.
constexpr size_t kNoCall = static_cast<size_t>(-1);

// The memory system ready for the scenario, with `faults` on top of its own. The call of the
// interpreter is where a clean run makes it: a fault earlier ends the run before it.
void Start(const Scenario& scenario, size_t interpreter_call, const std::vector<Fault>& faults) {
  g_system = MemorySystem{};
  g_system.file = kStartFile;
  g_system.clock = kClock;
  g_system.command_status = scenario.command_status;
  g_system.faults = faults;
  if (scenario.interpreter_missing && interpreter_call != kNoCall) {
    g_system.faults.push_back(MissingInterpreter(interpreter_call));
  }
}

// The clean run's log of the scenario; `*interpreter_call` tells where it runs the command.
std::vector<memory_platform::Call> CleanRun(const Scenario& scenario, size_t* interpreter_call) {
  Start(scenario, kNoCall, {});
  RunProgramToEnd(scenario.words);
  *interpreter_call = kNoCall;
  for (size_t i = 0; i < g_system.calls.size(); ++i) {
    if (g_system.calls[i].kind == CallKind::kInterpreter) *interpreter_call = i;
  }
  Start(scenario, *interpreter_call, {});
  RunProgramToEnd(scenario.words);
  return g_system.calls;
}

// Every record of the file is whole: as it stood before the run, or as the run writes one (the
// advanced cursor, its stamp, a record that claims no copy). A code's record holds the stamp
// only where the command ran and ended with status 0.
::testing::AssertionResult KeepsWholeRecordsAndNoFalseClaim(bool command_ended_well) {
  const std::string& file = g_system.file;
  if (file.size() % 10 != 0) return ::testing::AssertionFailure() << "length " << file.size();
  for (size_t record = 0; record * 10 < file.size(); ++record) {
    std::string bytes = file.substr(record * 10, 10);
    std::string before =
        record * 10 < kStartFile.size() ? kStartFile.substr(record * 10, 10) : kZeros;
    bool stamped = bytes == kStamp && record >= 2;
    bool allowed = bytes == before || bytes == kReset || bytes == kZeros ||
                   (record == 0 && bytes == ControlRecord(" 14  ")) ||
                   (record == 1 && bytes == kStamp) ||
                   (stamped && record == kRunsRecord && command_ended_well);
    if (!allowed) {
      return ::testing::AssertionFailure() << "record " << record + 1 << " [" << bytes << "]";
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether the run handed its command to the interpreter, and the command ended with 0.
bool CommandEndedWell(const Scenario& scenario, const Fault& fault) {
  for (size_t i = 0; i < g_system.calls.size(); ++i) {
    if (g_system.calls[i].kind != CallKind::kInterpreter) continue;
    return i != fault.call && !scenario.interpreter_missing && scenario.command_status == 0;
  }
  return false;
}

// A failure's status is its number (3 for the check) and it says why on one plain line.
::testing::AssertionResult FailedWithAPlainLine(int status) {
  if (status == 0 || status == memory_platform::kRunEnded) {
    return ::testing::AssertionFailure() << "status " << status;
  }
  const std::string& err = g_system.err;
  if (err.compare(0, 9, "tavisel: ") != 0 || err.empty() || err.back() != '\n') {
    return ::testing::AssertionFailure() << "plain line [" << err << "]";
  }
  return ::testing::AssertionSuccess();
}

// Unlocking, closing and reading the clock cannot fail; ending the run acts on them.
bool CanFail(CallKind kind) {
  return kind != CallKind::kUnlock && kind != CallKind::kClose && kind != CallKind::kClock;
}

// The faults to try at one call: its failure (for a write also a short one, for the interpreter
// also a command whose status is lost), or the run's end.
std::vector<Fault> FaultsAt(size_t call, CallKind kind, bool end_run) {
  if (end_run) return {{call, FaultKind::kEndRun}};
  if (!CanFail(kind)) return {};
  std::vector<Fault> faults = {{call, FaultKind::kError}};
  if (kind == CallKind::kWrite) {
    Fault short_write{call, FaultKind::kShortWrite};
    short_write.put = 4;
    faults.push_back(short_write);
  }
  if (kind == CallKind::kInterpreter) faults.push_back({call, FaultKind::kStatusLost});
  return faults;
}

void TryEveryCall(bool end_run) {
  for (const Scenario& scenario : kScenarios) {
    size_t interpreter_call = 0;
    std::vector<memory_platform::Call> clean = CleanRun(scenario, &interpreter_call);
    bool backup = scenario.words[1].find('@') != std::string::npos;
    ASSERT_EQ(interpreter_call != kNoCall, backup) << scenario.name;
    for (size_t call = 0; call < clean.size(); ++call) {
      if (scenario.interpreter_missing && call == interpreter_call) continue;
      for (const Fault& fault : FaultsAt(call, clean[call].kind, end_run)) {
        SCOPED_TRACE(std::string(scenario.name) + ", " + memory_platform::CallText(clean[call]) +
                     " (call " + std::to_string(call) + ")" +
                     (fault.kind == FaultKind::kShortWrite ? ", short" : "") +
                     (fault.kind == FaultKind::kStatusLost ? ", status lost" : ""));
        Start(scenario, interpreter_call, {fault});
        int status = RunProgramToEnd(scenario.words);
        EXPECT_TRUE(KeepsWholeRecordsAndNoFalseClaim(CommandEndedWell(scenario, fault)));
        if (end_run) {
          EXPECT_EQ(status, memory_platform::kRunEnded);
        } else {
          EXPECT_TRUE(FailedWithAPlainLine(status));
        }
      }
    }
  }
}

TEST(DriverCallsTest, EveryCallThatFailsEndsTheRunWithAPlainLineAndWholeRecords) {
  TryEveryCall(false);
}

TEST(DriverCallsTest, RunEndedAtAnyCallLeavesWholeRecordsAndNoFalseClaim) { TryEveryCall(true); }

// On a file system without locks a run goes on, says so once, and writes what it would.
TEST(DriverCallsTest, FileSystemWithoutLocksIsToldOnceAndTheRunGoesOn) {
  struct Case {
    const Scenario& scenario;
    std::string file_after;
  };
  const Case kCases[] = {
      {kScenarios[0], ControlRecord(" 14  ") + kStamp + kStartFile.substr(20, 40) + kStamp},
      {kScenarios[3], kStartFile.substr(0, 40) + kReset + kReset + kStartFile.substr(60, 10) +
                          kReset + kReset + kReset + kReset + kReset},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.scenario.name);
    Start(c.scenario, 0, {});
    g_system.no_locks = true;
    EXPECT_EQ(RunProgramToEnd(c.scenario.words), 0);
    EXPECT_EQ(g_system.err,
              "tavisel: Tavisel.dat: the file system has no locks; going on without them\n");
    EXPECT_EQ(g_system.file, c.file_after);
  }
}

// Standard output is gathered and goes out before what another program or the user sees or
// waits on, and only then: the whole screen in one write before the command, what comes before
// a plain line on standard error before it, the banner before a wait for a lock held elsewhere,
// the report before its plain line.
TEST(DriverCallsTest, OutputGoesOutBeforeTheCommandEachPlainLineAndALockWait) {
  const std::string kBanner = "out [\r\nTavisel Backups v1.1 - 3rd Nov 92\r\n\r\n]";
  const std::string kScreen =
      "out [\r\nTavisel Backups v1.1 - 3rd Nov 92\r\n\r\nLast Code was at 10:00 on 02/11/92\r\n"
      "Command is \"true 4\"\r\n]";
  struct Case {
    const char* name;
    bool file_exists;
    bool lock_held;  // the run's first lock is held elsewhere
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"backup run",
       true,
       false,
       {"open Tavisel.dat", "lock", "read 0", "write 0 [v1.1  14  ]", "write 10 [20080 615 ]",
        "lock-code 4", "write 60 [    0    0]", "sync", "unlock", kScreen, "run true 4", "sync-fs",
        "lock", "read 0", "same-file", "write 60 [20080 615 ]"}},
      {"new rotation",
       false,
       false,
       {"open Tavisel.dat", "lock", "read 0", "write 0 [" + ControlRecord(" 1   ") + "]", kBanner,
        "err [tavisel: no Tavisel.dat in the current folder; a new rotation starts here\n]",
        "write 10 [20080 615 ]"}},
      {"lock held",
       true,
       true,
       {"open Tavisel.dat", "lock", kBanner,
        "out [" + ErrorReport(kPermissionDenied, LocationText("LockStateFile", kPermissionDenied)) +
            "]",
        "err [tavisel: Tavisel.dat: another program holds its lock\n]", "close"}},
  };
  g_system = MemorySystem{};
  g_system.file = kStartFile;
  g_system.clock = kClock;
  RunProgramToEnd({"tavisel", "true @"});
  size_t first_lock = memory_platform::IndexOfCall("lock");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    g_system = MemorySystem{};
    g_system.file = c.file_exists ? kStartFile : "";
    g_system.file_exists = c.file_exists;
    g_system.clock = kClock;
    if (c.lock_held) g_system.faults = {{first_lock, FaultKind::kError}};
    RunProgramToEnd({"tavisel", "true @"});
    std::vector<std::string> texts = memory_platform::CallAndStreamTexts();
    ASSERT_GE(texts.size(), c.expected.size());
    texts.resize(c.expected.size());
    EXPECT_EQ(texts, c.expected);
    EXPECT_EQ(g_system.gathered, "");
  }
}

// Where the interpreter cannot run a command in the current folder (cmd in a network path), a
// backup run, with or without @, and a dry run fail before they open, create or write anything,
// with the reason; the reading modes go on.
TEST(DriverCallsTest, FolderWhereNoCommandCanRunFailsBeforeAnythingIsWritten) {
  const std::string kReason = "cmd cannot run a command in \\\\server\\share, a network path";
  const std::string kReport =
      ErrorReport(kIllegalFunctionCall, LocationText("CheckCommandFolder", kIllegalFunctionCall));
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"tavisel", "true @"}, {"tavisel", "true"}, {"tavisel", "-n", "true @"}}) {
    SCOPED_TRACE(words.back());
    for (bool file_exists : {true, false}) {
      g_system = MemorySystem{};
      g_system.file = file_exists ? kStartFile : "";
      g_system.file_exists = file_exists;
      g_system.clock = kClock;
      g_system.command_folder_refusal = {kIllegalFunctionCall, kReason};
      EXPECT_EQ(RunProgramToEnd(words), kIllegalFunctionCall);
      EXPECT_EQ(memory_platform::CallTexts(), std::vector<std::string>{});
      EXPECT_EQ(g_system.out, kReport);
      EXPECT_EQ(g_system.err, "tavisel: " + kReason + "\n");
      EXPECT_EQ(g_system.file_exists, file_exists);
      EXPECT_EQ(g_system.file, file_exists ? kStartFile : "");
    }
  }
  g_system = MemorySystem{};
  g_system.file = kStartFile;
  g_system.clock = kClock;
  g_system.command_folder_refusal = {kIllegalFunctionCall, kReason};
  EXPECT_EQ(RunProgramToEnd({"tavisel", "/HISTORY"}), 0);
  EXPECT_EQ(g_system.err, "");
}

// A run killed while its command runs has shown all it wrote: the echo is on the screen.
TEST(DriverCallsTest, RunKilledWhileTheCommandRunsHasShownItsEcho) {
  g_system = MemorySystem{};
  g_system.file = kStartFile;
  g_system.clock = kClock;
  RunProgramToEnd({"tavisel", "true @"});
  size_t run_call = memory_platform::IndexOfCall("run true 4");
  std::string shown = g_system.out;
  ASSERT_NE(shown.find("Command is \"true 4\"\r\n"), std::string::npos);
  g_system = MemorySystem{};
  g_system.file = kStartFile;
  g_system.clock = kClock;
  g_system.faults = {{run_call, FaultKind::kEndRun}};
  EXPECT_EQ(RunProgramToEnd({"tavisel", "true @"}), memory_platform::kRunEnded);
  EXPECT_EQ(g_system.out, shown);
}

}  // namespace
