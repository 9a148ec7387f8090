// console/ owns the screen: how every screen is written, and the wait for a key. This unit:
// the one way the program writes its screens: items of text or numbers, each followed by
// nothing, a move to the next 14-column print zone, or a line end.
#pragma once

#include <string_view>

/// Where the output goes: a terminal (screen) or any other file or device (stream).
enum class ConsoleMode { kScreen, kStream };

/// Fixes the mode and line width from standard output; called once at start-up.
void StartConsole();

/// Starts the writer in a given mode and line width, at column 0, with the columns that a
/// character beyond the Basic Multilingual Plane takes on the screen.
void StartConsole(ConsoleMode mode, int width, int beyond_bmp_columns = 1);

/// Writes a text item; the column stays where it ended.
void Write(std::string_view text);

/// Writes a number item (its number text and one blank).
void Write(float number);

/// Writes a text item, then moves to the start of the next print zone.
void WriteToZone(std::string_view text);

/// Writes a text item, then ends the line.
void WriteLine(std::string_view text);

/// Writes text to standard output as it stands, outside the screen's columns and line ends: for
/// the outputs that follow POSIX conventions (help, version, the freshness check).
void WritePlainText(std::string_view text);
