#include "driver/driver.h"

#include <string>
#include <vector>

#include "backup/backup_run.h"
#include "calendar/system_time.h"
#include "console/console_writer.h"
#include "driver/command_text.h"
#include "history/history.h"
#include "platform/platform.h"
#include "state/state_file.h"

namespace {

const char kTitleText[] = "Tavisel Backups ";
const char kAttributionText[] = " - ";
const char kReleaseDateText[] = "3rd Nov 92";
const char kLineFeed[] = "\n";

}  // namespace

const char kVersionText[] = "v1.1";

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

void ProgramEnd(int status) {
  platform::CloseAllFiles();
  platform::ExitProcess(status);
}

void RunProgram(int argc, char** argv) {
  // Started with standard output closed, the state file would get its descriptor and the
  // screens would be written into it.
  platform::OpenMissingStandardStreams();
  // A closed pipe on standard output must not stop the run before its command is started.
  platform::IgnoreBrokenPipe();
  ReadTodayDateText();
  std::string command_text = CommandTextFromWords(std::vector<std::string>(argv + 1, argv + argc));
  OpenStateFile();
  StartConsole();
  ShowBanner();
  if (IsHistoryCommand(command_text)) {
    ShowHistory();
    ProgramEnd(0);
  }
  if (command_text.empty()) {
    ShowUsage();
    ProgramEnd(0);
  }
  ProgramEnd(RunBackup(command_text));
}
