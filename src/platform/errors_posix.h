// platform/ (POSIX): the one table from errno to the program's error numbers, which the POSIX
// sources of platform/ share (documented in doc/design.md).
#pragma once

#include "platform/outcome.h"

namespace platform {

/// Whether a failed call was opening (or creating) the file or moving bytes, which decides the
/// error number of some errno values.
enum Action { kOpen, kTransfer };

/// The program's error number of a failed call's errno.
int ErrorNumberFor(int err, Action action);

/// The error number and the system's words for a failed call's errno.
Outcome Failed(int err, Action action);

}  // namespace platform
