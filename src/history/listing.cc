/*
 * Turns the stamps of the state file's code records into complete copies, sorted newest first, and
 * answers from them. The list and the pick both start from that array, give 1 when it is empty,
 * and read the clock once, so that all ages in one answer count from the same moment. The dry-run
 * line reads a single record instead. Records pass through one shared buffer, so a stamp is taken
 * from it before the next read.
 */
#include "history/listing.h"

#include <string>

#include "calendar/moment.h"
#include "console/console_writer.h"
#include "failure/diagnostics.h"
#include "failure/run_error.h"
#include "history/freshness.h"
#include "state/state_file.h"

namespace {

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

// "code 4, made 2027-01-19T02:00, 13 days old"
std::string Described(const CompleteCopy& copy, int64_t now) {
  return "code " + std::to_string(copy.stamp.code) + ", made " + IsoText(copy.time) + ", " +
         AgeText(MinutesBetween(copy.moment, now));
}

// A copy stamped ahead of the clock (a clock set back) counts as just made.
bool IsOldEnough(const CompleteCopy& copy, const PickTarget& target, int64_t target_moment,
                 int64_t now) {
  if (!target.is_age) return copy.moment <= target_moment;
  int64_t age = MinutesBetween(copy.moment, now);
  // A stamp 50 minutes ahead has the age -50, held here at 0: a target of 0 minutes takes it, a
  // target of 1 passes over it.
  return (age < 0 ? 0 : age) >= target.age_minutes;
}

// The complete copies; when there is none, a plain line says so.
int ReadCopiesOrSayNone(CompleteCopy copies[kCodeCount]) {
  int count = ReadCompleteCopies(copies);
  if (count == 0) Diagnose(std::string(kStateFileName) + " holds no complete copy");
  return count;
}

}  // namespace

int ReadCompleteCopies(CompleteCopy copies[kCodeCount]) {
  ReadRecordsAhead();
  CodeStamp stamps[kCodeCount];
  for (int code = 0; code < kCodeCount; ++code) {
    ReadRecord(CodeRecord(code));
    stamps[code] = StampInBuffer(code);
  }
  // Each stamp carries its own code, so it can still be traced to its record after sorting.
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
  int64_t target_moment = 0;
  // An age target leaves target_moment at 0, which IsOldEnough then does not read.
  if (!target.is_age && !MomentOf(target.time, &target_moment)) {
    RunError(kOverflow, IsoText(target.time) + ": the system's clock cannot place it");
  }
  // The order is newest first, so the first match is the answer: with ages of 75, 75 and 615
  // minutes, a target of 76 skips two copies and takes the third.
  for (int i = 0; i < count; ++i) {
    if (!IsOldEnough(copies[i], target, target_moment, now)) continue;
    WritePlainText(std::to_string(copies[i].stamp.code) + "\n");
    return 0;
  }
  // At least one copy exists here, and the last in the order is the oldest.
  Diagnose("no complete copy is that old; the oldest is " + Described(copies[count - 1], now));
  return 1;
}

void ShowReplacedCopy(int code) {
  ReadRecord(CodeRecord(code));
  CodeStamp stamp = StampInBuffer(code);
  if (!HoldsCompleteCopy(stamp)) {
    WriteLine("Code " + std::to_string(code) + " holds no complete copy yet.");
    return;
  }
  WriteLine("This run replaces the copy of " + Described(CopyOf(stamp), NowMoment()) + ".");
}
