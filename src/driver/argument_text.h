// The command text that the arguments make: formed from the text the platform gives for them,
// none from words of blanks, and whether it asks for the history report.
#pragma once

#include <string>

/// The command text of the text that the platform gives for the arguments: blanks at its start
/// dropped, cut before the first CR or NUL.
std::string FormCommandText(std::string text);

/// The command text of the history report.
inline constexpr char kHistoryCommand[] = "/HISTORY";

/// True when the command text is "/HISTORY" in any case of letters, followed only by blanks.
bool IsHistoryCommand(const std::string& command_text);

/// True when every argument from `first` on holds only blanks, or nothing: words that make no
/// command.
bool AreBlankWords(int argc, char** argv, int first);
