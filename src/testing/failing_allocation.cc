/*
 * Puts malloc and free behind the global operator new and delete, so that one process-wide limit
 * can make larger requests throw std::bad_alloc.
 */
#include "testing/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

size_t g_largest_allocation = 0;

}  // namespace

namespace testing_support {

void FailAllocationsAbove(size_t bytes) { g_largest_allocation = bytes; }

}  // namespace testing_support

void* operator new(size_t size) {
  if (g_largest_allocation != 0 && size > g_largest_allocation) throw std::bad_alloc();
  // malloc(0) may return null, which the next check would take for exhausted memory.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, size_t) noexcept { std::free(memory); }
