// The text of a number as the program shows and stores it.
#pragma once

#include <cstdint>
#include <string>

/// The text of a single-precision number: a sign position (blank or "-"), then at most seven
/// significant digits in fixed form, or in exponent form when fixed form would not show them.
/// Fails with kOverflow for an infinity or a NaN, which no stored number is.
std::string FormatNumber(float x);

/// The texts "00" to "99" one after another, so that two digits are put in one step.
struct DigitPairs {
  char text[200];
};

/// Builds the DigitPairs table when the program is compiled.
constexpr DigitPairs MakeDigitPairs() {
  DigitPairs pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs.text[2 * i] = static_cast<char>('0' + i / 10);
    pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}

/// The two-digit texts, built when the program is compiled.
inline constexpr DigitPairs kDigitPairs = MakeDigitPairs();

/// The longest text of a whole number below 10^7 in magnitude: a sign position, seven digits.
constexpr int kWholeNumberTextSize = 8;

/// Puts FormatNumber's text of a whole number below 10^7 in magnitude just before `end`, which
/// has kWholeNumberTextSize bytes before it, and gives where it starts; nullptr for any other.
char* PutWholeNumberText(float x, char* end);

/// FormatNumber from the exact decimal expansion alone, for any number; FormatNumber gives the
/// same text by integer arithmetic for whole numbers of up to seven digits.
std::string FormatNumberInGeneral(float x);

/// The text of a 16-bit integer: a sign position, then its decimal digits.
std::string FormatNumber(int16_t i);
