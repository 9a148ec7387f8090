// Allocations that fail on demand, for the tests of running out of memory. The test binary
// replaces the global operator new with one that asks these limits first, and that calls the
// program's new-handler on a failure, as the library's own operator new does.
#pragma once

#include <cstddef>

namespace testing_support {

/// From now on every allocation of more than `bytes` fails; 0: none does.
void FailAllocationsAbove(size_t bytes);

/// Counts the allocations from now on; allocation `number` (from 1) fails, and after it every
/// allocation fails once those after it have taken `room` bytes in all, as where the system had
/// no memory left but what the program gave back. 0: none fails, and the count goes on.
void FailAllocationNumber(size_t number, size_t room);

/// How many allocations were made since FailAllocationNumber was last called.
size_t AllocationsMade();

}  // namespace testing_support
