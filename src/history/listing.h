// The history read for restoring: the complete copies with their local dates and real ages, for
// people and scripts, and the copy that shows the files as they were at a given moment. The
// state file is only read.
#pragma once

#include <cstdint>

#include "history/history.h"
#include "platform/clock.h"
#include "state/state_file.h"

/// A complete copy: its code's stamp, the stamp's local date and time, and its moment.
struct CompleteCopy {
  CodeStamp stamp;
  platform::LocalTime time;
  int64_t moment = 0;  ///< seconds since 1970 UTC, through the time-zone rules
};

/// Reads the complete copies of the open state file into `copies`, newest first in the
/// history's order (equal stamps keep the lower code first), and gives their number.
int ReadCompleteCopies(CompleteCopy copies[kCodeCount]);

/// What --pick asks for: an age before now, or a local date and time.
struct PickTarget {
  bool is_age = true;
  int age_minutes = 0;
  platform::LocalTime time;
};

/// --list: one line a complete copy, newest first: code, local date and time, age in minutes,
/// separated by tabs. Gives 0, or 1 when there is none (said on standard error).
int ShowCopyList();

/// --pick: prints the code of the newest complete copy made at or before the target. Gives 0,
/// or 1 when no copy is that old (said on standard error, with the oldest copy's age).
int PickCopy(const PickTarget& target);

/// The line of a dry run about the copy that the run's code would replace.
void ShowReplacedCopy(int code);
