// history/ owns what the code records tell of the copies: the history report, the freshness
// check and the last-run line. This unit: the report, and the stamps that all of them read.
#pragma once

/// The history report: the last-run line, then when each used code was last used and how long
/// ago, most recent first. Code records never used are reset to zero stamps.
void ShowHistory();

/// What a code's record says of its last complete copy.
struct CodeStamp {
  float day_number = 0;
  float clock_minutes = 0;
  int code = 0;
};

/// The stamp that the record buffer holds, as the record of `code`; a day of 0 where its
/// minutes were never written.
CodeStamp StampInBuffer(int code);

/// True when a stamp stands for a complete copy: a day other than 0 and minutes that are not
/// negative.
bool HoldsCompleteCopy(const CodeStamp& stamp);

/// True when stamp `a` is later than stamp `b`: by day, then by minutes.
bool IsMoreRecent(const CodeStamp& a, const CodeStamp& b);

/// Sorts stamps most recent first, by day and then by time; equal stamps keep their order.
void SortHistory(CodeStamp* entries, int count);
