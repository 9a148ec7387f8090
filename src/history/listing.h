// The history read for restoring: the complete copies with their local dates and real ages, for
// people and scripts, and the copy that shows the files as they were at a given moment. The
// state file is only read.
#pragma once

#include "history/pick_target.h"

/// --list: one line a complete copy, newest first: code, local date and time, age in minutes,
/// separated by tabs. Gives 0, or 1 when there is none (said on standard error).
int ShowCopyList();

/// --pick: prints the code of the newest complete copy made at or before the target. Gives 0,
/// or 1 when no copy is that old (said on standard error, with the oldest copy's age).
int PickCopy(const PickTarget& target);
