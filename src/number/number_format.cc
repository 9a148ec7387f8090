#include "number/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "failure/run_error.h"

namespace {

// A decimal digit string and the power of ten of its last digit: value = digits * 10^exponent.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

// Puts the decimal digits of `value`, at least `min_width` of them, just before `end` and
// gives where they start. Two digits a step, as most numbers shown have several.
char* DigitsBefore(char* end, uint32_t value, int min_width) {
  char* start = end;
  for (; value >= 10; value /= 100) {
    start -= 2;
    std::memcpy(start, kDigitPairs.text + 2 * (value % 100), 2);
  }
  if (value > 0 || start == end) *--start = static_cast<char>('0' + value);
  while (end - start < min_width) *--start = '0';
  return start;
}

void AppendDecimal(std::string* text, uint32_t value, int min_width) {
  char buffer[10];
  char* end = buffer + sizeof buffer;
  char* start = DigitsBefore(end, value, min_width);
  text->append(start, static_cast<size_t>(end - start));
}

// Places after the point of the exact expansion: with the digit before it, 121 significant
// digits, more than the longest expansion of a float (112, that of (2^24 - 1) * 2^-149).
constexpr int kExactPlaces = 120;

// The exact decimal expansion of a magnitude, taken from its double, which is the same number.
DecimalDigits ExactDigits(float magnitude) {
  // "d.", the places, "e", a sign and at most three digits of the power.
  char text[kExactPlaces + 8];
  std::to_chars_result end = std::to_chars(text, text + sizeof text, static_cast<double>(magnitude),
                                           std::chars_format::scientific, kExactPlaces);
  DecimalDigits decimal;
  decimal.digits.assign(1, text[0]);
  decimal.digits.append(text + 2, kExactPlaces);
  const char* sign = text + 2 + kExactPlaces + 1;
  int power = 0;
  std::from_chars(sign + 1, end.ptr, power);
  decimal.exponent = (*sign == '-' ? -power : power) - kExactPlaces;
  return decimal;
}

// Keeps the first `count` digits; a next digit of 5 or more rounds up.
void RoundHalfUp(DecimalDigits* decimal, size_t count) {
  std::string& digits = decimal->digits;
  if (digits.size() <= count) return;
  bool carry = digits[count] >= '5';
  decimal->exponent += static_cast<int>(digits.size() - count);
  digits.resize(count);
  for (size_t i = count; carry && i > 0; --i) {
    carry = digits[i - 1] == '9';
    digits[i - 1] = carry ? '0' : static_cast<char>(digits[i - 1] + 1);
  }
  if (carry) {
    digits.insert(0, 1, '1');
    digits.pop_back();
    ++decimal->exponent;
  }
}

void DropTrailingZeros(DecimalDigits* decimal) {
  while (decimal->digits.size() > 1 && decimal->digits.back() == '0') {
    decimal->digits.pop_back();
    ++decimal->exponent;
  }
}

// The seven significant digits of a magnitude, from its exact decimal expansion.
DecimalDigits SevenDigits(float magnitude) {
  // No stored number is an infinity or a NaN: ToSingle refuses them in the same way.
  if (!std::isfinite(magnitude)) RunError(kOverflow);
  DecimalDigits decimal = ExactDigits(magnitude);
  RoundHalfUp(&decimal, 16);
  RoundHalfUp(&decimal, 7);
  DropTrailingZeros(&decimal);
  return decimal;
}

std::string FixedForm(const DecimalDigits& decimal) {
  const std::string& digits = decimal.digits;
  int count = static_cast<int>(digits.size());
  int before_point = decimal.exponent + count;
  if (before_point >= count) return digits + std::string(before_point - count, '0');
  if (before_point > 0) return digits.substr(0, before_point) + "." + digits.substr(before_point);
  return "." + std::string(-before_point, '0') + digits;
}

std::string ExponentForm(const DecimalDigits& decimal) {
  const std::string& digits = decimal.digits;
  std::string text(1, digits[0]);
  if (digits.size() > 1) text += "." + digits.substr(1);
  int power = decimal.exponent + static_cast<int>(digits.size()) - 1;
  text += power >= 0 ? "E+" : "E-";
  AppendDecimal(&text, static_cast<uint32_t>(power >= 0 ? power : -power), 2);
  return text;
}

std::string LayOut(const DecimalDigits& decimal) {
  int before_point = decimal.exponent + static_cast<int>(decimal.digits.size());
  bool fixed = decimal.exponent >= -7 && decimal.exponent <= 7 && before_point <= 7;
  return fixed ? FixedForm(decimal) : ExponentForm(decimal);
}

// Below this a whole number has at most seven digits, so its text has no exponent.
constexpr float kSevenDigitLimit = 1e7f;

}  // namespace

char* PutWholeNumberText(float x, char* end) {
  float magnitude = std::fabs(x);
  if (!(magnitude < kSevenDigitLimit) ||
      static_cast<float>(static_cast<int32_t>(magnitude)) != magnitude) {
    return nullptr;
  }
  char* start = DigitsBefore(end, static_cast<uint32_t>(magnitude), 1);
  // Zero, of either sign, shows a blank.
  *--start = x < 0 ? '-' : ' ';
  return start;
}

// Whole numbers of up to seven digits need no rounding: their digits are their text. Most
// numbers the program prints are such.
std::string FormatNumber(float x) {
  char buffer[kWholeNumberTextSize];
  char* end = buffer + sizeof buffer;
  if (char* start = PutWholeNumberText(x, end)) return std::string(start, end);
  // Fractions and numbers past seven digits round to seven significant ones, as integers cannot.
  return FormatNumberInGeneral(x);
}

std::string FormatNumberInGeneral(float x) {
  if (x == 0) return " 0";
  return std::string(1, std::signbit(x) ? '-' : ' ') + LayOut(SevenDigits(std::fabs(x)));
}

std::string FormatNumber(int16_t i) {
  std::string text(1, i < 0 ? '-' : ' ');
  int32_t value = i;
  AppendDecimal(&text, static_cast<uint32_t>(value < 0 ? -value : value), 1);
  return text;
}
