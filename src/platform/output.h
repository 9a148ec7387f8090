// platform/: standard output, gathered and sent before anything that another process or the
// user can see or wait on, and standard error.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/outcome.h"

namespace platform {

/// Gathers bytes for standard output; they are sent before standard error is written, before
/// any call on a file, the interpreter or the key wait, and at the end. Bytes the system
/// refuses are lost; the result is 0, or the error number of a device failure met in a send so
/// far, which must end the program. They are the screen's, whose lines the program fits to the
/// terminal's width itself: a terminal that would wrap them again on its own does not.
int WriteStdout(const char* data, size_t size);

/// Gathers bytes for standard output as WriteStdout does, of text whose lines the program does
/// not fit to the terminal: a terminal that wraps long lines on its own wraps these.
int WritePlainStdout(const char* data, size_t size);

/// Sends the gathered bytes to standard output now; the result is as WriteStdout's.
int SendStdout();

/// The first refusal of the bytes sent to standard output so far (a full disk, a closed pipe, a
/// device failure): its error number and the system's reason; 0 where every byte went out.
Outcome StdoutRefusal();

/// Writes bytes to standard error at once, after the gathered output; bytes the system refuses
/// are lost.
void WriteStderr(std::string_view text);

}  // namespace platform
