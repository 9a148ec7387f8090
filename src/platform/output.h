// platform/: standard output, gathered and sent before anything that another process or the
// user can see or wait on, and standard error.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/outcome.h"

namespace platform {

/// Gathers bytes for standard output: the screen's, whose lines the program fits to the
/// terminal's width itself, so that a terminal that would wrap them again on its own does not.
/// They go out before anything that another process or the user can see or wait on (see
/// flush.h); bytes the system refuses are lost.
void WriteStdout(const char* data, size_t size);

/// Gathers bytes for standard output as WriteStdout does, of text whose lines the program does
/// not fit to the terminal: a terminal that wraps long lines on its own wraps these.
void WritePlainStdout(const char* data, size_t size);

/// Sends the gathered output, as at the end of the program's answer, and gives the device
/// failure of standard output met in the sends so far, once, which must end the run.
Outcome EndOutput();

/// The first refusal of the bytes sent to standard output so far (a full disk, a closed pipe, a
/// device failure), which an answer that is all output fails on; nothing where every byte went.
Outcome StdoutRefusal();

/// Writes to standard error, after the gathered output. Where sending that output meets a device
/// failure of standard output, gives it, once, and writes nothing; bytes refused are lost.
Outcome WriteStderr(std::string_view text);

}  // namespace platform
