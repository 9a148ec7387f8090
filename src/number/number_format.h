// The text of a number as the program shows and stores it.
#pragma once

#include <cstdint>
#include <string>

/// The text of a single-precision number: a sign position (blank or "-"), then at most seven
/// significant digits in fixed form, or in exponent form when fixed form would not show them.
/// Fails with kOverflow for an infinity or a NaN, which no stored number is.
std::string FormatNumber(float x);

/// FormatNumber from the exact decimal expansion alone, for any number; FormatNumber gives the
/// same text by integer arithmetic for whole numbers of up to seven digits.
std::string FormatNumberInGeneral(float x);

/// The text of a 16-bit integer: a sign position, then its decimal digits.
std::string FormatNumber(int16_t i);
