#include "backup/backup_run.h"

#include "backup/command_line.h"
#include "backup/rotation.h"
#include "calendar/clock_minutes.h"
#include "calendar/day_number.h"
#include "calendar/system_time.h"
#include "console/console_writer.h"
#include "console/number_text.h"
#include "state/state_file.h"

void ShowLastRun() {
  ReadRecord(kLastRunRecord);
  float day = ToSingle(ParseNumber(FieldA()));
  float minutes = ToSingle(ParseNumber(FieldB()));
  Write("Last Code was at ");
  Write(MinutesToClock(minutes));
  Write(" on ");
  WriteLine(DayNumberToDate(day));
}

namespace {

void ReplaceCodeMarks(std::string* command, char code) {
  for (char& byte : *command) {
    if (byte == '@') byte = code;
  }
}

}  // namespace

int RunBackup(std::string command_text) {
  char code = AdvanceRotation();
  ShowLastRun();
  SetNumberField(Field::kA, DateToDayNumber(TodayDateText()));
  SetNumberField(Field::kB, ClockToMinutes(NowClockText()));
  WriteRecord(kLastRunRecord);
  // The buffer still holds the last-run stamp, so the code's record gets the same ten bytes.
  WriteRecord(
      RoundToInt32(static_cast<long double>(ParseNumber(std::string(1, code))) + kFirstCodeRecord));
  CloseStateFile();
  ReplaceCodeMarks(&command_text, code);
  Write("Command is ");
  Write("\"");
  Write(command_text);
  WriteLine("\"");
  return RunCommandLine(command_text);
}
