#pragma once

/// What the report knows of one backup code.
struct HistoryEntry {
  float day_number = 0;
  float clock_minutes = 0;
  float code = 0;
};

/// Orders entries most recent first (by day, then by time); equal stamps keep their order.
void SortHistory(HistoryEntry* entries, int count);

/// The history report: the last-run line, then when each used code was last used and how long
/// ago, most recent first. Code records never used are reset to zero stamps.
void ShowHistory();
