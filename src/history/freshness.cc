#include "history/freshness.h"

#include "calendar/clock_minutes.h"
#include "calendar/day_number.h"
#include "calendar/system_time.h"
#include "console/console_writer.h"
#include "history/history.h"
#include "state/state_file.h"

namespace {

constexpr long kMinutesPerDay = 1440;

// The newest complete copy over the ten code records, if there is one.
bool FindNewestCompleteCopy(CodeStamp* newest) {
  bool found = false;
  for (int code = 0; code < kCodeCount; ++code) {
    ReadRecord(CodeRecord(code));
    CodeStamp stamp = StampInBuffer(code);
    if (!HoldsCompleteCopy(stamp) || (found && !IsMoreRecent(stamp, *newest))) continue;
    *newest = stamp;
    found = true;
  }
  return found;
}

// Real minutes between the stamp and now, so that six hours are never a day.
long ElapsedMinutes(const CodeStamp& copy) {
  long double today = DateToDayNumber(TodayDateText());
  long double now = ClockToMinutes(NowClockText());
  long double days = today - copy.day_number;
  return static_cast<long>(days * kMinutesPerDay + now - copy.clock_minutes);
}

std::string Counted(long count, const char* unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

// Minutes below an hour, hours below two days, days from then on.
std::string AgeWords(long minutes) {
  if (minutes < 60) return Counted(minutes, "minute");
  if (minutes < 2 * kMinutesPerDay) return Counted(minutes / 60, "hour");
  return Counted(minutes / kMinutesPerDay, "day");
}

}  // namespace

int CheckFreshness(int limit_minutes, const std::string& limit_words) {
  CodeStamp newest;
  if (!FindNewestCompleteCopy(&newest)) {
    WritePlainText("STALE: no complete copy\n");
    return 1;
  }
  long elapsed = ElapsedMinutes(newest);
  bool fresh = elapsed <= limit_minutes;
  std::string line = fresh ? "OK" : "STALE";
  line += ": newest complete copy is code " + std::to_string(newest.code) + ", " +
          DayNumberToDate(newest.day_number) + " " + MinutesToClock(newest.clock_minutes) + ", ";
  line += elapsed < 0 ? AgeWords(-elapsed) + " in the future" : AgeWords(elapsed) + " old";
  if (!fresh) line += " (limit " + limit_words + ")";
  WritePlainText(line + "\n");
  return fresh ? 0 : 1;
}
