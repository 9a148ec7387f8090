// The freshness check for monitoring: how old the newest complete copy is, on one line.
#pragma once

#include <string>

/// The freshness check of monitoring: finds the newest complete copy over the ten code records
/// (the state file is only read) and writes one line, "OK: ..." or "STALE: ...". Gives 0 when
/// that copy is at most `limit_minutes` old or lies in the future, 1 when it is older or there
/// is none. `limit_words` is the limit as the line shows it.
int CheckFreshness(int limit_minutes, const std::string& limit_words);
