#include "history/history.h"

#include <cstdint>

#include "calendar/clock_minutes.h"
#include "calendar/day_number.h"
#include "calendar/system_time.h"
#include "console/console_writer.h"
#include "number/number_read.h"
#include "number/number_value.h"
#include "stamps/last_run.h"
#include "state/state_file.h"

namespace {

CodeStamp StampOfDay(double day, int code) {
  CodeStamp stamp;
  stamp.day_number = ToSingle(day);
  stamp.clock_minutes = ToSingle(ParseNumber(FieldB()));
  stamp.code = code;
  return stamp;
}

// The day of the buffer's stamp, or 0 where it holds none. A day of 0 means no stamp, and so
// do minutes never written (a file cut inside the record); on purpose minutes that read as 0
// do not, so that a stamp at 00:00 is kept (doc/design.md).
double StampDay() { return IsUnwrittenField(Field::kB) ? 0 : ParseNumber(FieldA()); }

// A record without a stamp that is not already in its reset form, given the day of its stamp.
// A record in its reset form is left as it is, so that a report on a file of stamps and reset
// records writes nothing, and so runs on a file that its user may only read.
bool NeedsReset(double day) { return day == 0 && !HoldsNeverUsedFields(); }

// A record without a stamp is rewritten with zero stamps; under the lock it is read again
// first, so that a stamp a backup run wrote meanwhile is never erased.
CodeStamp LoadEntry(int code) {
  int32_t record = CodeRecord(code);
  ReadRecord(record);
  double day = StampDay();
  if (!NeedsReset(day)) return StampOfDay(day, code);
  LockStateFile();
  ReadRecord(record);
  if (NeedsReset(StampDay())) {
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
  ReadRecordsAhead();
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

// An insertion sort: a stamp moves only past stamps it is more recent than, so equal stamps
// keep their order.
void SortHistory(CodeStamp* entries, int count) {
  for (int i = 1; i < count; ++i) {
    CodeStamp entry = entries[i];
    int at = i;
    for (; at > 0 && IsMoreRecent(entry, entries[at - 1]); --at) entries[at] = entries[at - 1];
    entries[at] = entry;
  }
}

CodeStamp StampInBuffer(int code) { return StampOfDay(StampDay(), code); }

// On purpose a day of 0 alone means no stamp, so that 00:00 is listed; minutes below 0 are not
// listed, as the design's test on the minutes gives (doc/design.md).
bool HoldsCompleteCopy(const CodeStamp& stamp) {
  return stamp.day_number != 0 && stamp.clock_minutes >= 0;
}

// On purpose by the numbers, not by text keys, which misorder times of different lengths
// (doc/design.md).
bool IsMoreRecent(const CodeStamp& a, const CodeStamp& b) {
  if (a.day_number != b.day_number) return a.day_number > b.day_number;
  return a.clock_minutes > b.clock_minutes;
}
