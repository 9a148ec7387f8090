#include "history/history.h"

#include <cstdint>

#include "calendar/clock_minutes.h"
#include "calendar/day_number.h"
#include "calendar/system_time.h"
#include "console/console_writer.h"
#include "number/number_value.h"
#include "stamps/complete_copies.h"
#include "stamps/last_run.h"
#include "state/state_file.h"

namespace {

// A record without a stamp that is not already in its reset form, given the day of its stamp.
// A record in its reset form is left as it is, so that a report on a file of stamps and reset
// records writes nothing, and so runs on a file that its user may only read.
bool NeedsReset(double day) { return day == 0 && !HoldsNeverUsedFields(); }

// A record without a stamp is rewritten with zero stamps; under the lock it is read again
// first, so that a stamp a backup run wrote meanwhile is never erased.
CodeStamp LoadEntry(int code) {
  int32_t record = CodeRecord(code);
  ReadRecord(record);
  double day = StampDayInBuffer();
  if (!NeedsReset(day)) return StampOfDayInBuffer(day, code);
  LockStateFile();
  ReadRecord(record);
  if (NeedsReset(StampDayInBuffer())) {
    SetNeverUsedFields();
    WriteRecord(record);
  }
  UnlockStateFile();
  return StampInBuffer(code);
}

// Writes the age in days, else hours, else minutes, with its unit.
void WriteAge(const CodeStamp& entry, float today) {
  float days = ToSingle(static_cast<long double>(today) - entry.day_number);
  float shown = days;
  const char* unit = "Day";
  if (days <= 0) {
    float now = ClockToMinutes(NowClockText());
    float difference = ToSingle(static_cast<long double>(now) - entry.clock_minutes);
    float hours = ToSingle(Floor(static_cast<long double>(difference) / 60));
    shown = hours > 0 ? hours : difference;
    unit = hours > 0 ? "Hour" : "Minute";
  }
  Write(shown);
  Write(unit);
  if (shown != 1) Write("s");
}

void ShowEntry(const CodeStamp& entry, float today) {
  UseRecord(CodeRecord(entry.code));
  WriteToZone("");
  Write("Backup");
  Write(static_cast<float>(entry.code));
  Write("at ");
  Write(MinutesToClock(entry.clock_minutes));
  Write(" on ");
  Write(DayNumberToDate(entry.day_number));
  Write(" is");
  WriteAge(entry, today);
  WriteLine(" Old");
}

}  // namespace

void ShowHistory() {
  ShowLastRun();
  WriteLine("");
  CodeStamp entries[kCodeCount];
  for (int code = 0; code < kCodeCount; ++code) entries[code] = LoadEntry(code);
  SortHistory(entries, kCodeCount);
  // Today's date text is fixed for the run, and so is its day number.
  float today = DateToDayNumber(TodayDateText());
  for (const CodeStamp& entry : entries) {
    if (HoldsCompleteCopy(entry)) ShowEntry(entry, today);
  }
}
