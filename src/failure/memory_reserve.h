// failure/ owns how a run fails. This unit: memory set aside at the start, so that running out
// of memory anywhere still ends the run with error 7, its report and its lines, instead of an
// abort for want of room to raise the failure.
#pragma once

#include <cstddef>

/// The bytes set aside: more than the end of a failed run needs (the failure raised, its
/// report and lines, a cleared record put back).
constexpr size_t kReservedBytes = 16 * 1024;

/// Sets the memory aside and makes an allocation that finds no memory give it back and fail with
/// std::bad_alloc; false where not even that memory can be had.
bool ReserveMemoryForFailures();

/// Gives the memory set aside back, for the end of a failed run; nothing where it is back already.
void ReleaseReservedMemory();
