// The line of the latest backup run, which the backup run and the history report both show.
#pragma once

/// Writes the "Last Code was at" line from the last-run record; the record stays in the buffer.
void ShowLastRun();
