#include "driver/driver.h"

#include <string>

#include "backup/backup_run.h"
#include "calendar/system_time.h"
#include "console/console_writer.h"
#include "console/run_error.h"
#include "driver/command_text.h"
#include "history/history.h"
#include "platform/platform.h"
#include "state/state_file.h"
#include "version.h"

namespace {

const char kLineFeed[] = "\n";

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

// Start-up in the design's order, then the mode that the command text chooses.
int RunMode(const std::string& command_text) {
  OpenStateFile();
  StartConsole();
  ShowBanner();
  if (IsHistoryCommand(command_text)) {
    ShowHistory();
    return 0;
  }
  if (command_text.empty()) {
    ShowUsage();
    return 0;
  }
  // On purpose the run ends with its command's status (README, "Platform notes").
  return RunBackup(command_text);
}

// A failure's report, then the state file closed and the key prompt, as at the end of any run.
// On purpose the exit status is the error number, not 0 (README, "Platform notes").
int EndFailedRun(const RunFailure& failure) {
  WriteFailureReport(failure);
  CloseStateFile();
  PromptForKey();
  return failure.number;
}

[[noreturn]] void ProgramEnd(int status) {
  CloseStateFile();
  platform::ExitProcess(status);
}

}  // namespace

void RunProgram(int argc, char** argv) {
  platform::PrepareProcess();
  ReadTodayDateText();
  std::string command_text = FormCommandText(platform::CommandText(argc, argv, 1));
  int status;
  try {
    status = RunMode(command_text);
  } catch (const RunFailure& failure) {
    status = EndFailedRun(failure);
  }
  ProgramEnd(status);
}
