#include "backup/backup_run.h"

#include "backup/command_line.h"
#include "backup/rotation.h"
#include "backup/run_warnings.h"
#include "calendar/clock_minutes.h"
#include "calendar/day_number.h"
#include "calendar/system_time.h"
#include "console/console_writer.h"
#include "failure/diagnostics.h"
#include "failure/run_error.h"
#include "history/last_run.h"
#include "number/number_read.h"
#include "number/number_value.h"
#include "state/state_file.h"

namespace {

void ReplaceCodeMarks(std::string* command, char code) {
  for (char& byte : *command) {
    if (byte == '@') byte = code;
  }
}

int32_t CodeRecordOf(char code) {
  return RoundToInt32(static_cast<long double>(ParseNumber(std::string(1, code))) +
                      kFirstCodeRecord);
}

char TakeNextCode() {
  LockStateFile();
  char code = AdvanceRotation();
  UnlockStateFile();
  return code;
}

// The last-run stamp of this run; the buffer keeps it, and so does the result.
std::string StampLastRun() {
  SetDayNumberField(DateToDayNumber(TodayDateText()));
  SetNumberField(Field::kB, ClockToMinutes(NowClockText()));
  LockStateFile();
  WriteRecord(kLastRunRecord);
  UnlockStateFile();
  return FieldA() + FieldB();
}

// The code's target is about to change, so until the command has ended well its record claims
// no copy; the claim is on the disk before the command starts.
RecordImage ClearCodeRecord(int32_t record) {
  LockStateFile();
  RecordImage earlier = ReadRecordImage(record);
  SetNeverUsedFields();
  WriteRecord(record);
  SyncStateFile();
  UnlockStateFile();
  return earlier;
}

// The state file is closed while the command runs, which may read or copy it; a record is
// written to whatever file has the name by the time the command has ended.
void PutCodeRecord(int32_t record, const std::string& bytes) {
  OpenStateFile();
  LockStateFile();
  SetField(Field::kA, bytes.substr(0, 5));
  SetField(Field::kB, bytes.substr(5));
  WriteRecord(record);
  UnlockStateFile();
  CloseStateFile();
}

void PutBackCodeRecord(int32_t record, const RecordImage& earlier) {
  OpenStateFile();
  LockStateFile();
  RestoreRecord(record, earlier);
  UnlockStateFile();
  CloseStateFile();
}

void Echo(const std::string& command) {
  Write("Command is ");
  Write("\"");
  Write(command);
  WriteLine("\"");
}

// On purpose a command that names no target leaves every code's record as it was: it cannot
// have made or damaged a code's copy (README, "Platform notes").
int RunWithoutCode(const std::string& command) {
  CloseStateFile();
  int exit_status = 0;
  platform::Outcome started = RunCommandLine(command, &exit_status);
  if (started.error != 0) RunError(started.error, started.reason);
  if (exit_status != 0) {
    Diagnose("the command ended with exit status " + std::to_string(exit_status));
  }
  return exit_status;
}

}  // namespace

// On purpose the code's record is stamped only once the command has ended with status 0, so
// that the history never lists a failed, refused or interrupted copy (README, "Platform
// notes"); the cursor and the last-run stamp are written before the command, as designed.
int RunBackup(std::string command_text) {
  char code = TakeNextCode();
  ShowLastRun();
  std::string stamp = StampLastRun();
  std::string command_template = command_text;
  ReplaceCodeMarks(&command_text, code);
  Echo(command_text);
  CheckCommandLength(command_text);
  WarnOfTemplate(command_template, code);
  if (!NamesACode(command_template)) return RunWithoutCode(command_text);
  int32_t record = CodeRecordOf(code);
  RecordImage earlier = ClearCodeRecord(record);
  CloseStateFile();
  int exit_status = 0;
  platform::Outcome started = RunCommandLine(command_text, &exit_status);
  if (started.error != 0) {
    // Nothing ran, so the target holds what it held.
    PutBackCodeRecord(record, earlier);
    RunError(started.error, started.reason);
  }
  if (exit_status == 0) {
    PutCodeRecord(record, stamp);
  } else {
    Diagnose("the command ended with exit status " + std::to_string(exit_status) + "; code " +
             code + " holds no complete copy");
  }
  return exit_status;
}

void ShowDryRun(std::string command_text) {
  char code = NextCode();
  // Where the run would fail at its first write, so does the dry run.
  ProbeStateFileWrite();
  ShowLastRun();
  std::string command_template = command_text;
  ReplaceCodeMarks(&command_text, code);
  Echo(command_text);
  CheckCommandLength(command_text);
  WarnOfTemplate(command_template, code);
}
