/*
 * Answers --list and --pick from the complete copies in the state file. Both take the copies
 * through one helper, which reports an empty set, and then read the clock once, so that the ages
 * within a run share the same "now". The list is built whole before it is written, while the pick
 * stops at the first copy that fits.
 */
#include "history/listing.h"

#include <string>

#include "calendar/moment.h"
#include "console/console_writer.h"
#include "failure/diagnostics.h"
#include "failure/run_error.h"
#include "stamps/complete_copies.h"
#include "state/state_file.h"

namespace {

// A copy stamped ahead of the clock (a clock set back) counts as just made.
bool IsOldEnough(const CompleteCopy& copy, const PickTarget& target, int64_t target_moment,
                 int64_t now) {
  // A target time is compared with the stamp directly; the clock plays no part.
  if (!target.is_age) return copy.moment <= target_moment;
  int64_t age = MinutesBetween(copy.moment, now);
  return (age < 0 ? 0 : age) >= target.age_minutes;
}

// The complete copies; when there is none, a plain line says so.
int ReadCopiesOrSayNone(CompleteCopy copies[kCodeCount]) {
  int count = ReadCompleteCopies(copies);
  if (count == 0) Diagnose(std::string(kStateFileName) + " holds no complete copy");
  return count;
}

}  // namespace

int ShowCopyList() {
  CompleteCopy copies[kCodeCount];
  int count = ReadCopiesOrSayNone(copies);
  if (count == 0) return 1;
  int64_t now = NowMoment();
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += std::to_string(copies[i].stamp.code) + "\t" + IsoText(copies[i].time) + "\t" +
             std::to_string(MinutesBetween(copies[i].moment, now)) + "\n";
  }
  WritePlainText(lines);
  return 0;
}

int PickCopy(const PickTarget& target) {
  CompleteCopy copies[kCodeCount];
  int count = ReadCopiesOrSayNone(copies);
  if (count == 0) return 1;
  int64_t now = NowMoment();
  // Stays 0 for an age, where IsOldEnough does not look at it.
  int64_t target_moment = 0;
  if (!target.is_age && !MomentOf(target.time, &target_moment)) {
    RunError(kOverflow, IsoText(target.time) + ": the system's clock cannot place it");
  }
  // The copies come newest first, so the first match is the newest one, and the last entry is the
  // oldest, named below when none fits.
  for (int i = 0; i < count; ++i) {
    if (!IsOldEnough(copies[i], target, target_moment, now)) continue;
    WritePlainText(std::to_string(copies[i].stamp.code) + "\n");
    return 0;
  }
  Diagnose("no complete copy is that old; the oldest is " + DescribeCopy(copies[count - 1], now));
  return 1;
}
