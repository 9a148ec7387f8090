// driver/ owns the program's start and end: the options, the command text and the choice of
// one mode. This unit: the whole program from start-up to the exit status.
#pragma once

/// The whole program: start-up, banner, one mode, end. Does not return.
[[noreturn]] void RunProgram(int argc, char** argv);
