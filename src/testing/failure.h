// Failures raised in the test's own process.
#pragma once

#include "failure/run_error.h"

namespace testing_support {

/// The error number of the failure that `run()` raises, or 0 when it returns without one.
template <typename Run>
int FailureNumberOf(Run run) {
  try {
    run();
  } catch (const RunFailure& failure) {
    return failure.number;
  }
  return 0;
}

}  // namespace testing_support
