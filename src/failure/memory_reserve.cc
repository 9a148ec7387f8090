#include "failure/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace {

// Kept where the compiler must assume it is used, so that the reserve is really taken.
char* volatile g_reserve = nullptr;

// The first allocation that finds no memory ends the run: what it frees lets the failure be
// raised and reported.
void FailWithTheReserve() {
  ReleaseReservedMemory();
  throw std::bad_alloc();
}

}  // namespace

bool ReserveMemoryForFailures() {
  if (g_reserve == nullptr) g_reserve = static_cast<char*>(std::malloc(kReservedBytes));
  if (g_reserve == nullptr) return false;
  std::set_new_handler(FailWithTheReserve);
  return true;
}

void ReleaseReservedMemory() {
  char* reserve = g_reserve;
  g_reserve = nullptr;
  std::free(reserve);
}
