// number/ owns the program's numbers: their values, their texts and the reading of texts.
// This unit: numbers are single-precision values; arithmetic on them is done in long double (a
// 64-bit significand on x86-64) and rounded only when stored back into a float.
#pragma once

#include <cstdint>

/// Ends the run with kOverflow, for a value beyond the single-precision range, as raised by
/// the calling function.
[[noreturn]] void FailSingleOverflow(const char* function = __builtin_FUNCTION());

/// The smallest magnitude that rounds beyond the largest float.
constexpr long double kSingleOverflow = 0x1.ffffffp127L;

/// Stores a computed value into a single-precision number; kOverflow beyond its range.
inline float ToSingle(long double x) {
  // Written so that a NaN fails the test too.
  if (!(x > -kSingleOverflow && x < kSingleOverflow)) FailSingleOverflow();
  return static_cast<float>(x);
}

/// The largest whole number not greater than x.
long double Floor(long double x);

/// x rounded to the nearest 16-bit integer, a half going to the even one; kOverflow when the
/// result does not fit.
int16_t RoundToInt16(long double x);

/// Whether x is a whole number of magnitude at most `limit` (below 2^24), and which: the gate of
/// the paths that give the same result by integer arithmetic.
inline bool IsWholeWithin(float x, int32_t limit, int32_t* whole) {
  // Written so that a NaN fails the test too.
  if (!(x >= static_cast<float>(-limit) && x <= static_cast<float>(limit))) return false;
  *whole = static_cast<int32_t>(x);
  return static_cast<float>(*whole) == x;
}

/// The largest whole number not greater than a / b, for b above 0.
inline int32_t FloorQuotient(int32_t a, int32_t b) {
  int32_t quotient = a / b;
  return quotient * b > a ? quotient - 1 : quotient;
}
