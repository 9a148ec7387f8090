// number/ owns the program's numbers: their values, their texts and the reading of texts.
// This unit: numbers are single-precision values; arithmetic on them is done in long double (a
// 64-bit significand on x86-64) and rounded only when stored back into a float.
#pragma once

#include <cstdint>

/// Stores a computed value into a single-precision number; kOverflow beyond its range.
float ToSingle(long double x);

/// The largest whole number not greater than x.
long double Floor(long double x);

/// x rounded to the nearest 16-bit integer, a half going to the even one; kOverflow when the
/// result does not fit.
int16_t RoundToInt16(long double x);

/// x rounded to the nearest 32-bit integer, a half going to the even one; kOverflow when the
/// result does not fit.
int32_t RoundToInt32(long double x);

/// Whether x is a whole number of magnitude at most `limit` (below 2^24), and which: the gate of
/// the paths that give the same result by integer arithmetic.
bool IsWholeWithin(float x, int32_t limit, int32_t* whole);

/// The largest whole number not greater than a / b, for b above 0.
int32_t FloorQuotient(int32_t a, int32_t b);
