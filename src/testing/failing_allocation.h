// Allocations that fail on demand, for the tests of running out of memory. The test binary
// replaces the global operator new with one that asks this limit first.
#pragma once

#include <cstddef>

namespace testing_support {

/// From now on every allocation of more than `bytes` fails with std::bad_alloc; 0: none does.
void FailAllocationsAbove(size_t bytes);

}  // namespace testing_support
