// history/ owns the modes that read the copies back: the history report, the list and the pick
// for restoring, and the freshness check. This unit: the history report.
#pragma once

/// The history report: the last-run line, then when each used code was last used and how long
/// ago, most recent first. Code records never used are reset to zero stamps.
void ShowHistory();
