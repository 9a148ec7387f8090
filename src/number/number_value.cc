#include "number/number_value.h"

#include <cmath>

#include "failure/run_error.h"

namespace {

// The smallest magnitude that rounds beyond the largest float.
constexpr long double kSingleOverflow = 0x1.ffffffp127L;

long double RoundInRange(long double x, long double low, long double high) {
  if (!std::isfinite(x)) RunError(kOverflow);
  long double rounded = std::nearbyint(x);
  if (rounded < low || rounded > high) RunError(kOverflow);
  return rounded;
}

}  // namespace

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

bool IsWholeWithin(float x, int32_t limit, int32_t* whole) {
  // Written so that a NaN fails the test too.
  if (!(x >= static_cast<float>(-limit) && x <= static_cast<float>(limit))) return false;
  *whole = static_cast<int32_t>(x);
  return static_cast<float>(*whole) == x;
}

int32_t FloorQuotient(int32_t a, int32_t b) {
  int32_t quotient = a / b;
  return quotient * b > a ? quotient - 1 : quotient;
}
