// platform/: the one rule for sending the gathered standard output, which the sources of
// platform/ share: it goes out before anything that another process or the user can see or wait
// on (a write to standard error, the command, a wait for a lock, the key wait, the end).
#pragma once

#include "platform/outcome.h"

namespace platform {

/// Sends the gathered standard output now, for what comes next is seen or waited on; gives the
/// device failure of standard output met so far, once, which must end the run.
Outcome SendBeforeSeen();

}  // namespace platform
