#pragma once

#include <string>
#include <vector>

/// The command text of the words after the program's name: one word as it stands, several
/// joined by blanks with shell quoting where needed; leading blanks dropped, cut at a CR or NUL.
std::string CommandTextFromWords(const std::vector<std::string>& words);

/// A word as a POSIX shell reads it back: as it stands when it holds only safe bytes, else in
/// single quotes.
std::string QuoteWord(const std::string& word);

/// True when the command text is "/HISTORY" in any case of letters.
bool IsHistoryCommand(const std::string& command_text);
