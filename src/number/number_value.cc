/*
 * Rounds long double results to whole numbers and ends the run with kOverflow when one does not
 * fit its target.
 */
#include "number/number_value.h"

#include <cmath>

#include "failure/run_error.h"

namespace {

long double RoundInRange(long double x, long double low, long double high) {
  // A NaN would pass both range comparisons below, so it must be stopped here.
  if (!std::isfinite(x)) RunError(kOverflow);
  long double rounded = std::nearbyint(x);
  if (rounded < low || rounded > high) RunError(kOverflow);
  return rounded;
}

}  // namespace

void FailSingleOverflow(const char* function) { RunError(kOverflow, {}, function); }

long double Floor(long double x) { return std::floor(x); }

int16_t RoundToInt16(long double x) {
  return static_cast<int16_t>(RoundInRange(x, -32768.0L, 32767.0L));
}
