// platform/ owns every call of the operating system: one header of contracts for each concern,
// each fulfilled by one POSIX and one Windows source, and no other source calls the system. This
// header: what a call of the system gave, the one form in which every contract tells a failure.
#pragma once

#include <string>

namespace platform {

/// What a system call gave: 0 or the program's error number, and the system's reason.
struct Outcome {
  int error = 0;
  std::string reason;
};

}  // namespace platform
