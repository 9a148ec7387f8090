// backup/ owns the backup run and what only it needs: the rotation of the codes, the warnings
// about its template and the call of the command interpreter. This unit: the run itself, and the
// dry run that shows it without doing it.
#pragma once

#include <string>

/// The backup run: advances the rotation, stamps the run, echoes the finished command and runs
/// it. A template without @ is run as it stands and leaves the state file as it was. Gives the
/// command's exit status.
int RunBackup(std::string command_text);

/// For a run that failed after it cleared its code's record and before its command started:
/// puts the record back, or says on standard error why it could not.
void PutBackUnstartedClaim();

/// What a backup run would show, up to its finished command, and which copy it would replace,
/// with nothing written or run; a command too long ends the run as the backup run would.
void ShowDryRun(std::string command_text);
