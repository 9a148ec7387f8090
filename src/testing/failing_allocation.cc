/*
 * Global operator new asks the limits set here before it calls malloc; a refusal runs the
 * new-handler and tries again, or throws std::bad_alloc when none is installed.
 */
#include "testing/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

size_t g_largest_allocation = 0;
size_t g_allocations = 0;
size_t g_failing_allocation = 0;
size_t g_room = 0;

// Whether this allocation finds no memory; a retry after the new-handler counts as the same.
bool FindsNoMemory(size_t size, bool retry) {
  // Comes before the count, so an allocation refused for its size gets no number.
  if (g_largest_allocation != 0 && size > g_largest_allocation) return true;
  if (!retry) ++g_allocations;
  if (g_failing_allocation == 0 || g_allocations < g_failing_allocation) return false;
  // Only the first try fails outright; its retry draws on the room. With number 3 and room 100, a
  // retry of 60 bytes leaves 40, so a following 50 fails.
  if (g_allocations == g_failing_allocation && !retry) return true;
  if (size > g_room) return true;
  g_room -= size;
  return false;
}

}  // namespace

namespace testing_support {

void FailAllocationsAbove(size_t bytes) { g_largest_allocation = bytes; }

void FailAllocationNumber(size_t number, size_t room) {
  g_allocations = 0;
  g_failing_allocation = number;
  g_room = room;
}

size_t AllocationsMade() { return g_allocations; }

}  // namespace testing_support

void* operator new(size_t size) {
  for (bool retry = false;; retry = true) {
    // malloc(0) may return null, which would pass for a failure here.
    void* memory = FindsNoMemory(size, retry) ? nullptr : std::malloc(size == 0 ? 1 : size);
    if (memory != nullptr) return memory;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, size_t) noexcept { std::free(memory); }
