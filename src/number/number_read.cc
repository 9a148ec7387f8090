#include "number/number_read.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ascii.h"
#include "failure/run_error.h"

namespace {

// A cursor over the text; past its end every byte reads as the zero byte that ends a number.
struct Scanner {
  const std::string* text;
  size_t position;
};

char Peek(const Scanner& scanner) {
  return scanner.position < scanner.text->size() ? (*scanner.text)[scanner.position] : '\0';
}

// The next byte of a decimal number, blanks, tabs and line ends inside it skipped.
char PeekInNumber(Scanner* scanner) {
  for (;; ++scanner->position) {
    char c = Peek(*scanner);
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return AsciiUpper(c);
  }
}

// Beyond this many places the value is out of range whatever the exponent (held at 32767)
// adds, so the count of places is held here and the sum of the two cannot overflow.
constexpr int kMaxPlaces = 100000;
constexpr int kMaxExponent = 32767;
constexpr int kSignificantDigits = 18;

struct DecimalNumber {
  bool negative = false;
  bool has_digit = false;
  bool has_point = false;
  bool has_exponent = false;
  uint64_t significand = 0;  // the first 18 significant digits
  int significant_count = 0;
  int places = 0;  // power of ten that the point position and dropped digits give
  int exponent = 0;
};

void MovePoint(DecimalNumber* number, int step) {
  if (number->places + step >= -kMaxPlaces && number->places + step <= kMaxPlaces) {
    number->places += step;
  }
}

void TakeDigit(DecimalNumber* number, int digit) {
  number->has_digit = true;
  if (digit == 0 && number->significant_count == 0) {
    if (number->has_point) MovePoint(number, -1);
  } else if (number->significant_count < kSignificantDigits) {
    number->significand = number->significand * 10 + static_cast<uint64_t>(digit);
    ++number->significant_count;
    if (number->has_point) MovePoint(number, -1);
  } else if (!number->has_point) {
    MovePoint(number, 1);
  }
}

void ReadMantissa(Scanner* scanner, DecimalNumber* number) {
  for (char c = PeekInNumber(scanner); IsDigit(c) || (c == '.' && !number->has_point);
       c = PeekInNumber(scanner)) {
    if (c == '.') {
      number->has_point = true;
    } else {
      TakeDigit(number, c - '0');
    }
    ++scanner->position;
  }
}

void ReadExponent(Scanner* scanner, DecimalNumber* number) {
  char c = PeekInNumber(scanner);
  if (c != 'E' && c != 'D') return;
  number->has_exponent = true;
  ++scanner->position;
  c = PeekInNumber(scanner);
  bool negative = c == '-';
  if (c == '-' || c == '+') ++scanner->position;
  int value = 0;
  for (c = PeekInNumber(scanner); IsDigit(c); c = PeekInNumber(scanner)) {
    value = value * 10 + (c - '0');
    if (value > kMaxExponent) value = kMaxExponent;
    ++scanner->position;
  }
  number->exponent = negative ? -value : value;
}

DecimalNumber ReadDecimal(Scanner* scanner) {
  DecimalNumber number;
  char c = PeekInNumber(scanner);
  if (c == '+' || c == '-') {
    number.negative = c == '-';
    ++scanner->position;
  }
  ReadMantissa(scanner, &number);
  ReadExponent(scanner, &number);
  return number;
}

// Exact up to 10^27; larger powers carry the small error of the squarings, and powers beyond
// the long double range become infinity.
long double PowerOfTen(int power) {
  long double result = 1;
  long double base = 10;
  for (; power > 0; power >>= 1) {
    if (power & 1) result *= base;
    base *= base;
  }
  return result;
}

// The smallest magnitude that rounds beyond the largest double.
constexpr long double kDoubleOverflow = 0x1.fffffffffffff8p1023L;

double DecimalValue(const DecimalNumber& number) {
  if (number.significand == 0) return 0;
  int power = number.places + number.exponent;
  long double value = static_cast<long double>(number.significand);
  value = power >= 0 ? value * PowerOfTen(power) : value / PowerOfTen(-power);
  if (value >= kDoubleOverflow) RunError(kOverflow);
  double magnitude = static_cast<double>(value);
  return number.negative ? -magnitude : magnitude;
}

struct TypeMark {
  char mark;
  double low;
  double high;
};

constexpr TypeMark kWholeMarks[] = {
    {'%', -32768.0, 32767.0},
    {'&', -2147483648.0, 2147483647.0},
};

// "!" and "#" are accepted without effect, like any other byte after the number.
void CheckTypeMark(const DecimalNumber& number, double value, char mark) {
  for (const TypeMark& whole : kWholeMarks) {
    if (mark != whole.mark) continue;
    bool digits_only = number.has_digit && !number.has_point && !number.has_exponent;
    if (!digits_only || value < whole.low || value > whole.high) RunError(kTypeMismatch);
  }
}

int DigitValue(char c, uint32_t radix) {
  int value = 99;
  if (IsDigit(c)) value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return static_cast<uint32_t>(value) < radix ? value : -1;
}

// Digits beyond 32 bits shift out of the top: the low 32 bits are kept.
double RadixValue(Scanner* scanner) {
  ++scanner->position;
  uint32_t radix = 8;
  char prefix = AsciiUpper(Peek(*scanner));
  if (prefix == 'H') radix = 16;
  if (prefix == 'H' || prefix == 'O') ++scanner->position;
  bool negative = Peek(*scanner) == '-';
  if (Peek(*scanner) == '-' || Peek(*scanner) == '+') ++scanner->position;
  uint32_t bits = 0;
  for (int digit; (digit = DigitValue(Peek(*scanner), radix)) >= 0; ++scanner->position) {
    bits = bits * radix + static_cast<uint32_t>(digit);
  }
  int64_t value = bits;
  if (bits <= 0xFFFF && bits >= 0x8000) value -= 0x10000;
  if (bits > 0xFFFF && bits >= 0x80000000u) value -= int64_t{1} << 32;
  return static_cast<double>(negative ? -value : value);
}

constexpr std::ptrdiff_t kPlainDigitLimit = 9;

// Fields and dates mostly hold a few plain digits, with blanks before them and blanks or zero
// bytes after them, or a "/" or ":" after them. Such a text is read here without the scanner;
// any other gives false and is read in full.
bool ReadPlainDigits(const std::string& text, double* value) {
  const char* at = text.data();
  const char* end = at + text.size();
  while (at != end && *at == ' ') ++at;
  const char* first = at;
  const char* limit = end - first > kPlainDigitLimit ? first + kPlainDigitLimit : end;
  uint32_t whole = 0;
  for (; at != limit && IsDigit(*at); ++at) whole = whole * 10 + static_cast<uint32_t>(*at - '0');
  if (at == first) return false;
  bool separator = at != end && (*at == '/' || *at == ':');
  while (!separator && at != end && *at == ' ') ++at;
  if (!separator && at != end && *at != '\0') return false;
  *value = whole;
  return true;
}

}  // namespace

double ParseNumber(const std::string& text) {
  double plain = 0;
  if (ReadPlainDigits(text, &plain)) return plain;
  Scanner scanner{&text, 0};
  // A carriage return is not skipped here, only inside the number.
  for (char c = Peek(scanner); c == ' ' || c == '\t' || c == '\n'; c = Peek(scanner)) {
    ++scanner.position;
  }
  if (Peek(scanner) == '&') return RadixValue(&scanner);
  DecimalNumber number = ReadDecimal(&scanner);
  double value = DecimalValue(number);
  CheckTypeMark(number, value, PeekInNumber(&scanner));
  return value;
}
