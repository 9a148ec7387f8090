#include "console/number_text.h"

#include <charconv>
#include <cmath>

#include "console/run_error.h"

namespace {

// A decimal digit string and the power of ten of its last digit: value = digits * 10^exponent.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

// Puts the decimal digits of `value`, at least `min_width` of them, just before `end` and
// gives where they start.
char* DigitsBefore(char* end, uint64_t value, int min_width) {
  char* start = end;
  do {
    *--start = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 || end - start < min_width);
  return start;
}

void AppendDecimal(std::string* text, uint64_t value, int min_width) {
  char buffer[20];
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
  AppendDecimal(&text, static_cast<uint64_t>(power >= 0 ? power : -power), 2);
  return text;
}

std::string LayOut(const DecimalDigits& decimal) {
  int before_point = decimal.exponent + static_cast<int>(decimal.digits.size());
  bool fixed = decimal.exponent >= -7 && decimal.exponent <= 7 && before_point <= 7;
  return fixed ? FixedForm(decimal) : ExponentForm(decimal);
}

// A cursor over the text; past its end every byte reads as the zero byte that ends a number.
struct Scanner {
  const std::string* text;
  size_t position;
};

char Peek(const Scanner& scanner) {
  return scanner.position < scanner.text->size() ? (*scanner.text)[scanner.position] : '\0';
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The next byte of a decimal number, blanks, tabs and line ends inside it skipped.
char PeekInNumber(Scanner* scanner) {
  for (;; ++scanner->position) {
    char c = Peek(*scanner);
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return UpperAscii(c);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
  char prefix = UpperAscii(Peek(*scanner));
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

long double RoundInRange(long double x, long double low, long double high) {
  if (!std::isfinite(x)) RunError(kOverflow);
  long double rounded = std::nearbyint(x);
  if (rounded < low || rounded > high) RunError(kOverflow);
  return rounded;
}

constexpr float kSevenDigitLimit = 1e7f;
constexpr size_t kPlainDigitLimit = 9;

// Fields and dates mostly hold a few plain digits, with blanks before them and blanks or zero
// bytes after them, or a "/" or ":" after them. Such a text is read here without the scanner;
// any other gives false and is read in full.
bool ReadPlainDigits(const std::string& text, double* value) {
  size_t size = text.size();
  size_t i = 0;
  while (i < size && text[i] == ' ') ++i;
  size_t first = i;
  uint32_t whole = 0;
  for (; i < size && IsDigit(text[i]) && i - first < kPlainDigitLimit; ++i) {
    whole = whole * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  if (i == first) return false;
  bool separator = i < size && (text[i] == '/' || text[i] == ':');
  while (!separator && i < size && text[i] == ' ') ++i;
  if (!separator && i < size && text[i] != '\0') return false;
  *value = whole;
  return true;
}

}  // namespace

std::string FormatNumber(float x) {
  if (x == 0) return " 0";
  char sign = std::signbit(x) ? '-' : ' ';
  float magnitude = std::fabs(x);
  // Whole numbers of up to seven digits need no rounding: their digits are their text. Most
  // numbers the program prints are such.
  if (magnitude < kSevenDigitLimit &&
      static_cast<float>(static_cast<int32_t>(magnitude)) == magnitude) {
    char buffer[8];
    char* end = buffer + sizeof buffer;
    char* start = DigitsBefore(end, static_cast<uint64_t>(magnitude), 1);
    *--start = sign;
    return std::string(start, end);
  }
  return std::string(1, sign) + LayOut(SevenDigits(magnitude));
}

std::string FormatNumber(int16_t i) {
  std::string text(1, i < 0 ? '-' : ' ');
  int32_t value = i;
  AppendDecimal(&text, static_cast<uint64_t>(value < 0 ? -value : value), 1);
  return text;
}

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

// The smallest magnitude that rounds beyond the largest float.
constexpr long double kSingleOverflow = 0x1.ffffffp127L;

float ToSingle(long double x) {
  if (std::isnan(x) || std::fabs(x) >= kSingleOverflow) RunError(kOverflow);
  return static_cast<float>(x);
}

long double Floor(long double x) { return std::floor(x); }

int16_t RoundToInt16(long double x) {
  return static_cast<int16_t>(RoundInRange(x, -32768.0L, 32767.0L));
}

int32_t RoundToInt32(long double x) {
  return static_cast<int32_t>(RoundInRange(x, -2147483648.0L, 2147483647.0L));
}
