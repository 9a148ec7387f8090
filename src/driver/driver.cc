#include "driver/driver.h"

#include <new>
#include <string>

#include "backup/backup_run.h"
#include "backup/interpreter_call.h"
#include "calendar/system_time.h"
#include "console/console_writer.h"
#include "console/key_prompt.h"
#include "driver/argument_text.h"
#include "driver/help.h"
#include "driver/options.h"
#include "failure/diagnostics.h"
#include "failure/memory_reserve.h"
#include "failure/run_error.h"
#include "history/freshness.h"
#include "history/history.h"
#include "history/listing.h"
#include "platform/files.h"
#include "platform/outcome.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "state/state_file.h"
#include "version.h"

namespace {

// The exit statuses of the options, after the conventions of POSIX utilities and of
// monitoring plugins.
constexpr int kBadUsageStatus = 2;
constexpr int kListUnreadableStatus = 3;

const char kLineFeed[] = "\n";

// What a mode that --no-create refuses says after where it looked.
const char kNoCreateReason[] = "; --no-create starts no new rotation";

void ShowBanner() {
  WriteLine("");
  Write(kTitleText);
  Write(kVersionText);
  Write(kAttributionText);
  WriteLine(kReleaseDateText);
  WriteLine("");
}

void ShowUsage() {
  WriteToZone("");
  WriteLine("TAVISEL <DOS COMMAND>");
  WriteToZone("");
  WriteLine("TAVISEL /HISTORY");
  Write(kLineFeed);
  WriteLine("Example:");
  WriteToZone(kLineFeed);
  Write("");
  WriteLine("TAVISEL COPY *.DAT C:\\BACKUP\\DAY-@");
  WriteToZone("");
  WriteLine("TAVISEL PKZIP \\ARCHIVE\\BACKUP-@ *.DAT");
}

// A device failure of standard output ends any run, once its output is out.
void EndOnOutputFailure() {
  platform::Outcome failure = platform::EndOutput();
  if (failure.error != 0) RunError(failure.error, failure.reason);
}

// A mode whose whole answer is its output fails where the output could not be written, so that
// a script never takes lost lines for an empty answer.
int Answered(int status) {
  EndOnOutputFailure();
  platform::Outcome refused = platform::StdoutRefusal();
  if (refused.error != 0) RunError(refused.error, refused.reason);
  return status;
}

// With --no-create a mode opens the state file only where a rotation has begun, and creates
// nothing: a run in the wrong folder, or on a mount point without its disk, fails instead of
// beginning a rotation there.
void OpenBegunStateFile() {
  OpenStateFileIfPresent();
  RefuseUnbegunRotation(kNoCreateReason);
}

// Start-up in its fixed order, then the mode that the command text chooses. Today's date is
// fixed before the state file is opened, so a run that waits for its lock across midnight
// stamps the day it started; the usage screen shows no date and reads no clock.
int RunCommandTextMode(const std::string& command_text, bool no_create) {
  if (!command_text.empty()) ReadTodayDateText();
  // A backup run whose command would run in another folder creates and writes nothing.
  if (!command_text.empty() && !IsHistoryCommand(command_text)) CheckCommandFolder();
  if (no_create) {
    OpenBegunStateFile();
  } else {
    OpenStateFile();
  }
  StartConsole();
  ShowBanner();
  if (IsHistoryCommand(command_text)) {
    ShowHistory();
    return Answered(0);
  }
  if (command_text.empty()) {
    ShowUsage();
    return Answered(0);
  }
  // On purpose the run ends with its command's status (doc/design.md).
  return RunBackup(command_text);
}

const char kSeeHelp[] = "see 'tavisel --help'";

int BadUsage(const std::string& problem) {
  Diagnose(problem);
  Diagnose(kSeeHelp);
  return kBadUsageStatus;
}

int RunDryRun(const std::string& command_text, bool no_create) {
  if (command_text.empty() || IsHistoryCommand(command_text)) {
    return BadUsage("--dry-run takes a command template");
  }
  CheckCommandFolder();
  if (no_create) {
    OpenBegunStateFile();
  } else {
    OpenStateFileForDryRun();
  }
  StartConsole();
  ShowBanner();
  ShowDryRun(command_text);
  return Answered(0);
}

// -C: each folder entered from the one before, before any mode starts.
int EnterFolders(const Options& options) {
  for (const std::string& folder : options.folders) {
    platform::Outcome entered = platform::ChangeFolder(folder);
    if (entered.error == 0) continue;
    std::string problem = "cannot enter " + folder + ": " + entered.reason;
    if (options.mode == Mode::kCheck) return CannotCheck(problem);
    Diagnose(problem);
    return kBadUsageStatus;
  }
  return 0;
}

int RunMode(const Options& options, int argc, char** argv) {
  if (int refused = EnterFolders(options)) return refused;
  // Words that are all blanks make no command, as a line of blanks makes none.
  std::string command_text =
      AreBlankWords(argc, argv, options.first_word)
          ? ""
          : FormCommandText(platform::CommandText(argc, argv, options.first_word));
  switch (options.mode) {
    case Mode::kHelp:
      WritePlainText(HelpText());
      return Answered(0);
    case Mode::kVersion:
      WritePlainText(std::string("tavisel ") + kVersion + "\n");
      return Answered(0);
    case Mode::kBadOptions: {
      if (!options.check_problem) return BadUsage(options.problem);
      int status = CannotCheck(options.problem);
      Diagnose(kSeeHelp);
      return status;
    }
    case Mode::kCheck:
      OpenStateFileForReading();
      if (options.no_create) RefuseUnbegunRotation(kNoCreateReason);
      return Answered(CheckFreshness(options.check_minutes, options.check_limit));
    case Mode::kDryRun:
      return RunDryRun(command_text, options.no_create);
    case Mode::kList:
    case Mode::kPick:
      // There is nothing to restore where no rotation has begun, with --no-create or without.
      OpenStateFileForReading();
      RefuseUnbegunRotation(options.no_create ? kNoCreateReason : "");
      return Answered(options.mode == Mode::kList ? ShowCopyList() : PickCopy(options.pick));
    case Mode::kHistory:
      return RunCommandTextMode(kHistoryCommand, options.no_create);
    case Mode::kCommandText:
      break;
  }
  return RunCommandTextMode(command_text, options.no_create);
}

// What failed: its detail, else the message after the record whose numbers failed.
std::string FailureText(const RunFailure& failure) {
  if (!failure.detail.empty()) return failure.detail;
  return RecordInUse() + MessageOf(failure.number);
}

// The plain line of a failure on standard error, unless it would only repeat `shown` on the
// terminal that already shows it.
void TellFailure(const RunFailure& failure, const std::string& shown) {
  std::string text = FailureText(failure);
  if (text == shown && platform::StderrSharesStdoutTerminal()) return;
  Diagnose(text);
}

// The check's own line of a failure. The run is ending already: a standard output that fails
// now (a hung-up terminal) can only lose it, as it loses a report.
void WriteUnknownLine(const std::string& text) {
  std::string line = "UNKNOWN: " + text + "\n";
  platform::WritePlainStdout(line.data(), line.size());
  platform::EndOutput();
}

// A failure's report, then the state file closed and the key prompt, as at the end of any run.
// On purpose the exit status is the error number, not 0 (doc/design.md).
int EndFailedRun(const RunFailure& failure, Mode mode) {
  // What the run gathered goes out before its report; a device failure of it can only lose it,
  // and is not told again.
  platform::EndOutput();
  // A code's record that the run cleared for a command that never started goes back first.
  PutBackUnstartedClaim();
  if (mode == Mode::kCheck) {
    // A monitoring check tells on its one line that it could not tell.
    std::string text = FailureText(failure);
    WriteUnknownLine(text);
    TellFailure(failure, text);
    return kCheckUnknownStatus;
  }
  if (mode == Mode::kList || mode == Mode::kPick) {
    // Their standard output is for scripts: the reason goes to standard error alone.
    Diagnose(FailureText(failure));
    return kListUnreadableStatus;
  }
  WriteFailureReport(failure);
  TellFailure(failure, MessageOf(failure.number));
  CloseStateFile();
  PromptForKey();
  return failure.number;
}

[[noreturn]] void ProgramEnd(int status) {
  LeaveStateFileToTheEnd();
  platform::ExitProcess(status);
}

}  // namespace

void RunProgram(int argc, char** argv) {
  platform::PrepareProcess();
  if (!ReserveMemoryForFailures()) {
    WriteReportWithoutMemory(kOutOfMemory);
    ProgramEnd(kOutOfMemory);
  }
  Options options;
  int status;
  try {
    // Read before anything else, so that no option opens or changes the state file.
    options = ReadOptions(argc, argv);
    status = RunMode(options, argc, argv);
    EndOnOutputFailure();
  } catch (const RunFailure& failure) {
    status = EndFailedRun(failure, options.mode);
  } catch (const std::bad_alloc&) {
    // What the run held is free again by now, and so is the memory set aside for this end.
    ReleaseReservedMemory();
    status = EndFailedRun(
        RunFailure{kOutOfMemory, MessageOf(kOutOfMemory), LocationText(__func__, kOutOfMemory)},
        options.mode);
  }
  ProgramEnd(status);
}
