// Numbers are single-precision values; arithmetic on them is done in long double (a 64-bit
// significand on x86-64) and rounded only when stored back into a float.
#pragma once

#include <cstdint>
#include <string>

/// The text of a single-precision number: a sign position (blank or "-"), then at most seven
/// significant digits in fixed form, or in exponent form when fixed form would not show them.
/// Fails with kOverflow for an infinity or a NaN, which no stored number is.
std::string FormatNumber(float x);

/// The text of a 16-bit integer: a sign position, then its decimal digits.
std::string FormatNumber(int16_t i);

/// Reads the number at the start of `text` (blanks inside it skipped, "E"/"D" exponents,
/// "&H"/"&O" prefixes, "%" "&" "!" "#" type marks); a text without a number gives 0.
/// Fails with RunError 6 beyond the double range and 13 for a type mark that does not fit.
double ParseNumber(const std::string& text);

/// Stores a computed value into a single-precision number; RunError 6 beyond its range.
float ToSingle(long double x);

/// The largest whole number not greater than x.
long double Floor(long double x);

/// x rounded to the nearest 16-bit integer, a half going to the even one; RunError 6 when the
/// result does not fit.
int16_t RoundToInt16(long double x);

/// x rounded to the nearest 32-bit integer, a half going to the even one; RunError 6 when the
/// result does not fit.
int32_t RoundToInt32(long double x);
