// A system without an operating system under the program, for the fuzz harnesses: one file in
// memory, a clock that stands still, standard output in a string and an interpreter that only
// takes note of the command. Ending the process throws ProcessExit instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake_platform {

/// What platform::ExitProcess throws, so that a harness sees the end of a run and its status.
struct ProcessExit {
  int status;
};

/// One write that reached the file: where and which bytes.
struct FileWrite {
  int64_t offset;
  std::string bytes;
};

/// Everything the fake system holds; a harness sets it up before a run and reads it after.
struct FakeSystem {
  std::string file;                   ///< the bytes of the one file, whatever name is opened
  bool file_open = false;             ///< between a successful open and its close
  std::vector<FileWrite> writes;      ///< every write, in order
  platform::LocalTime clock;          ///< what every reading of the clock gives
  std::string out;                    ///< everything written to standard output
  std::string err;                    ///< everything written to standard error
  std::vector<std::string> commands;  ///< every command handed to the interpreter
};

/// The fake system that the platform functions work on.
extern FakeSystem g_system;

/// The handle value that the one file gets when it is opened.
constexpr intptr_t kFileHandle = 3;

/// Runs the whole program on `words` (its name first) and gives the exit status it ended with.
int RunProgramToEnd(std::vector<std::string> words);

}  // namespace fake_platform
