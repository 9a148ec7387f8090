// The freshness check for monitoring: how old the newest complete copy is, on one line.
#pragma once

#include <string>

/// The exit status of a check that could not tell, monitoring's UNKNOWN.
constexpr int kCheckUnknownStatus = 3;

/// Tells that the check cannot tell, and why: on its one line "UNKNOWN: ..." for the monitor, and
/// on standard error unless that shows on the same terminal. Gives kCheckUnknownStatus.
int CannotCheck(const std::string& problem);

/// The freshness check of monitoring: finds the newest complete copy over the ten code records
/// (the state file is only read) and writes one line, "OK: ...", "STALE: ..." or "UNKNOWN: ...".
/// Gives 0 when that copy is at most `limit_minutes` old or lies less than a day in the future,
/// 1 when it is older or there is none, 3 when it lies further ahead than a wrong clock alone
/// would explain away (the reason also goes to standard error).
int CheckFreshness(int limit_minutes, const std::string& limit_words);
