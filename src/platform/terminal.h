// platform/: the terminal or console that standard output shows on, and the key wait.
#pragma once

namespace platform {

/// True when standard output is a terminal.
bool StdoutIsTerminal();

/// True when the program may prompt on the terminal and wait for a key there: standard input
/// and output are both the terminal, and the program is in its foreground.
bool CanPromptForKey();

/// True when standard error shows on the same terminal as standard output.
bool StderrSharesStdoutTerminal();

/// The terminal's width in columns, or 0 when standard output does not tell.
int TerminalWidth();

/// The terminal cursor's column at start, or 0 where it cannot be read without reading input.
int StartingColumn();

/// The columns that a character beyond the Basic Multilingual Plane takes on the terminal: two
/// on a console that keeps each UTF-16 unit in a cell of its own, one elsewhere.
int TerminalColumnsBeyondBmp();

/// Discards the keys typed so far, then waits for one key press without showing it. The
/// terminal is left as it was found, however the wait ends; the signals that would end the
/// program stay held after it, so that the run ends with its own status.
void WaitForKey();

}  // namespace platform
