#pragma once

#include <string>

/// Writes the "Last Code was at" line from the last-run record; the record stays in the buffer.
void ShowLastRun();

/// The backup run: advances the rotation, stamps the run, closes the state file, echoes the
/// finished command and runs it. Gives the command's exit status.
int RunBackup(std::string command_text);

/// What a backup run would show, up to its finished command, with nothing written or run; a
/// command too long ends the run as the backup run would.
void ShowDryRun(std::string command_text);
