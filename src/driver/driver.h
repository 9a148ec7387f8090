#pragma once

/// The version shown in the banner and stamped into the control record.
extern const char kVersionText[];

/// The whole program: start-up, banner, one mode, end. Does not return.
[[noreturn]] void RunProgram(int argc, char** argv);

/// Writes the banner line between two empty lines.
void ShowBanner();

/// Writes the usage screen.
void ShowUsage();

/// Closes every open file and ends the process with `status`.
[[noreturn]] void ProgramEnd(int status);
