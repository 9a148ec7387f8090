// stamps/ owns what the stamps of the state file tell, for every mode that shows them: which code
// records stand for a complete copy, in what order, and the last run's line. This unit: the
// stamps of the code records and the complete copies they stand for.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "state/state_file.h"

/// What a code's record says of its last complete copy.
struct CodeStamp {
  float day_number = 0;
  float clock_minutes = 0;
  int code = 0;
};

/// The day of the stamp that the record buffer holds, or 0 where it holds none: a day of 0, or
/// minutes never written.
double StampDayInBuffer();

/// The stamp that the record buffer holds, as the record of `code`; a day of 0 where its
/// minutes were never written.
CodeStamp StampInBuffer(int code);

/// StampInBuffer where StampDayInBuffer already gave the record's `day`.
CodeStamp StampOfDayInBuffer(double day, int code);

/// True when a stamp stands for a complete copy: a day other than 0 and minutes that are not
/// negative.
bool HoldsCompleteCopy(const CodeStamp& stamp);

/// Sorts stamps most recent first, by day and then by time; equal stamps keep their order.
void SortHistory(CodeStamp* entries, int count);

/// A complete copy: its code's stamp, the stamp's local date and time, and its moment.
struct CompleteCopy {
  CodeStamp stamp;
  platform::LocalTime time;
  int64_t moment = 0;  ///< seconds since 1970 UTC, through the time-zone rules
};

/// The complete copy that a stamp stands for; ends the run with kOverflow where the system's
/// clock cannot place its local date and time.
CompleteCopy CopyOf(const CodeStamp& stamp);

/// Reads the complete copies of the open state file into `copies`, newest first in the
/// history's order (equal stamps keep the lower code first), and gives their number.
int ReadCompleteCopies(CompleteCopy copies[kCodeCount]);

/// An age in words, with minutes below an hour, hours below two days and days from then on:
/// "6 hours old", or "50 minutes in the future" for a negative age.
std::string AgeText(int64_t minutes);

/// A copy in words for the lines that name one: "code 4, made 2027-01-19T02:00, 13 days old".
std::string DescribeCopy(const CompleteCopy& copy, int64_t now);
