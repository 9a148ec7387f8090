#include "history/freshness.h"

#include "calendar/clock_minutes.h"
#include "calendar/day_number.h"
#include "calendar/moment.h"
#include "console/console_writer.h"
#include "failure/diagnostics.h"
#include "platform/terminal.h"
#include "stamps/complete_copies.h"

namespace {

constexpr long kMinutesPerDay = 1440;

}  // namespace

// The plain line says the same as the monitor's, so it is left out where it would show on the
// same terminal.
int CannotCheck(const std::string& problem) {
  WritePlainText("UNKNOWN: " + problem + "\n");
  if (!platform::StderrSharesStdoutTerminal()) Diagnose(problem);
  return kCheckUnknownStatus;
}

int CheckFreshness(int limit_minutes, const std::string& limit_words) {
  CompleteCopy copies[kCodeCount];
  if (ReadCompleteCopies(copies) == 0) {
    // A check in the wrong folder names the folder it looked in.
    std::string where = RotationHasBegun() ? "" : "; " + NoRotationText();
    WritePlainText("STALE: no complete copy" + where + "\n");
    return 1;
  }
  const CompleteCopy& newest = copies[0];
  UseRecord(CodeRecord(newest.stamp.code));
  // Real minutes between the stamp and now, so that six hours are never a day and a change to
  // or from summer time counts as the hour it is.
  int64_t elapsed = MinutesBetween(newest.moment, NowMoment());
  std::string copy = "newest complete copy is code " + std::to_string(newest.stamp.code) + ", " +
                     DayNumberToDate(newest.stamp.day_number) + " " +
                     MinutesToClock(newest.stamp.clock_minutes) + ", " + AgeText(elapsed);
  // A clock set back a little is no alarm; a stamp more than a day ahead only a wrong clock
  // gives, and then no age can be told.
  if (elapsed < -kMinutesPerDay) return CannotCheck(copy + "; the clock or the stamp is wrong");
  bool fresh = elapsed <= limit_minutes;
  std::string line = (fresh ? "OK: " : "STALE: ") + copy;
  if (!fresh) line += " (limit " + limit_words + ")";
  WritePlainText(line + "\n");
  return fresh ? 0 : 1;
}
