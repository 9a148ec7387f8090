#pragma once

/// The whole program: start-up, banner, one mode, end. Does not return.
[[noreturn]] void RunProgram(int argc, char** argv);
