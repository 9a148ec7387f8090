#include "stamps/complete_copies.h"

#include "calendar/moment.h"
#include "failure/run_error.h"
#include "number/number_read.h"
#include "number/number_value.h"

namespace {

constexpr long kMinutesPerDay = 1440;

// Whether stamp `a` is later than stamp `b`: by day, then by minutes. On purpose by the
// numbers, not by text keys, which misorder times of different lengths (doc/design.md).
bool IsMoreRecent(const CodeStamp& a, const CodeStamp& b) {
  if (a.day_number != b.day_number) return a.day_number > b.day_number;
  return a.clock_minutes > b.clock_minutes;
}

std::string Counted(int64_t count, const char* unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

std::string AgeWords(int64_t minutes) {
  if (minutes < 60) return Counted(minutes, "minute");
  if (minutes < 2 * kMinutesPerDay) return Counted(minutes / 60, "hour");
  return Counted(minutes / kMinutesPerDay, "day");
}

}  // namespace

// A day of 0 means no stamp, and so do minutes never written (a file cut inside the record); on
// purpose minutes that read as 0 do not, so that a stamp at 00:00 is kept (doc/design.md).
double StampDayInBuffer() { return IsUnwrittenField(Field::kB) ? 0 : ParseNumber(FieldA()); }

CodeStamp StampInBuffer(int code) { return StampOfDayInBuffer(StampDayInBuffer(), code); }

CodeStamp StampOfDayInBuffer(double day, int code) {
  CodeStamp stamp;
  stamp.day_number = ToSingle(day);
  stamp.clock_minutes = ToSingle(ParseNumber(FieldB()));
  stamp.code = code;
  return stamp;
}

// On purpose a day of 0 alone means no stamp, so that 00:00 is listed; minutes below 0 are not
// listed, as the design's test on the minutes gives (doc/design.md).
bool HoldsCompleteCopy(const CodeStamp& stamp) {
  return stamp.day_number != 0 && stamp.clock_minutes >= 0;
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

CompleteCopy CopyOf(const CodeStamp& stamp) {
  CompleteCopy copy;
  copy.stamp = stamp;
  copy.time = StampTime(stamp.day_number, stamp.clock_minutes);
  if (!MomentOf(copy.time, &copy.moment)) {
    RunError(kOverflow, kStateFileName + std::string(": code ") + std::to_string(stamp.code) +
                            " is stamped " + IsoText(copy.time) +
                            ", which the system's clock cannot place");
  }
  return copy;
}

int ReadCompleteCopies(CompleteCopy copies[kCodeCount]) {
  CodeStamp stamps[kCodeCount];
  for (int code = 0; code < kCodeCount; ++code) {
    ReadRecord(CodeRecord(code));
    stamps[code] = StampInBuffer(code);
  }
  SortHistory(stamps, kCodeCount);
  int count = 0;
  for (const CodeStamp& stamp : stamps) {
    if (!HoldsCompleteCopy(stamp)) continue;
    // A number of the stamp that fails names its own record.
    UseRecord(CodeRecord(stamp.code));
    copies[count++] = CopyOf(stamp);
  }
  return count;
}

std::string AgeText(int64_t minutes) {
  return minutes < 0 ? AgeWords(-minutes) + " in the future" : AgeWords(minutes) + " old";
}

std::string DescribeCopy(const CompleteCopy& copy, int64_t now) {
  return "code " + std::to_string(copy.stamp.code) + ", made " + IsoText(copy.time) + ", " +
         AgeText(MinutesBetween(copy.moment, now));
}
