#pragma once

/// The history report: the last-run line, then when each used code was last used and how long
/// ago, most recent first. Code records never used are reset to zero stamps.
void ShowHistory();

/// True when a code record's day and minutes stand for a complete copy: a day other than 0 and
/// minutes that are not negative.
bool HoldsCompleteCopy(float day_number, float clock_minutes);
