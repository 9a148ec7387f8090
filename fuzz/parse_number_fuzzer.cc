// ParseNumber on any bytes. It may end only with Overflow or Type mismatch; a value it gives is
// finite, is stored into a float unless beyond the float range, and the float's text reads back
// to within seven significant digits.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "failure/run_error.h"
#include "number/number_format.h"
#include "number/number_read.h"
#include "number/number_value.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s: [", what);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputs("]\n", stderr);
  std::abort();
}

// Half a unit in the seventh significant digit is the most the number text may lose; a little
// more allows for the reading being rounded to double precision.
bool WithinSevenDigits(double read_back, float stored) {
  double magnitude = std::fabs(static_cast<double>(stored));
  return std::fabs(read_back - stored) <= magnitude * 5.0000001e-7;
}

// A float text: a sign position, then at most seven digits with a point or an exponent.
bool IsNumberTextShape(const std::string& text, float value) {
  if (text.empty() || text.size() > 13) return false;
  char sign = std::signbit(value) && value != 0 ? '-' : ' ';
  if (text[0] != sign) return false;
  int digits = 0;
  for (size_t i = 1; i < text.size() && text[i] != 'E'; ++i) {
    if (text[i] >= '0' && text[i] <= '9') ++digits;
  }
  return digits >= 1 && digits <= 7;
}

void CheckValue(double value, const std::string& input) {
  if (!std::isfinite(value)) Fail("ParseNumber gave a value that is not finite", input);
  float stored = 0;
  try {
    stored = ToSingle(value);
  } catch (const RunFailure& failure) {
    if (failure.number != kOverflow || std::fabs(value) <= FLT_MAX) Fail("storing failed", input);
    return;
  }
  // Storing rounds to the nearest float: at most half a float unit, relative 2^-24.
  if (std::fabs(stored - value) > std::fabs(value) * 0x1p-24 + 0x1p-150) {
    Fail("storing moved the value", input);
  }
  std::string text = FormatNumber(stored);
  if (!IsNumberTextShape(text, stored)) Fail("FormatNumber gave a malformed text", text);
  double read_back = 0;
  try {
    read_back = ParseNumber(text);
  } catch (const RunFailure&) {
    Fail("the number text did not read back", text);
  }
  if (!WithinSevenDigits(read_back, stored)) Fail("the number text read back wrong", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  double value = 0;
  try {
    value = ParseNumber(input);
  } catch (const RunFailure& failure) {
    if (failure.number != kOverflow && failure.number != kTypeMismatch) {
      Fail("ParseNumber ended with another error", input);
    }
    return 0;
  }
  CheckValue(value, input);
  return 0;
}
