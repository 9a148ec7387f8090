/*
 * Checks the conversions from long double to float and to int16_t at the edges of their ranges,
 * and the floor of negative values. Overflow cases compare the number that FailureNumberOf gives
 * with kOverflow.
 */
#include "number/number_value.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>

#include "error_number.h"
#include "number/number_read.h"
#include "testing/failure.h"

namespace {

using testing_support::FailureNumberOf;

// 0x1.fffffefp127 lies just below the midpoint between FLT_MAX and 2^128, so it still rounds to
// FLT_MAX; 1e-50 underflows to 0 without failing.
TEST(ToSingleTest, InRange) {
  struct {
    long double value;
    float single;
  } cases[] = {
      {1.5L, 1.5f},
      {-26.0L, -26.0f},
      {0.1L, 0.1f},
      {0x1.fffffefp127L, FLT_MAX},
      {-0x1.fffffefp127L, -FLT_MAX},
      {1e-50L, 0.0f},
      {0x1p-149L, 0x1p-149f},
  };
  for (const auto& c : cases) EXPECT_EQ(ToSingle(c.value), c.single);
}

TEST(ToSingleDeathTest, Overflow) {
  // The first two are exactly kSingleOverflow in magnitude, which the strict comparisons of
  // ToSingle refuse.
  long double values[] = {0x1.ffffffp127L, -0x1.ffffffp127L, 1e39L,
                          std::numeric_limits<long double>::infinity(),
                          std::numeric_limits<long double>::quiet_NaN()};
  for (long double value : values)
    EXPECT_EQ(FailureNumberOf([value] { ToSingle(value); }), kOverflow);
  // 1E39 fits a double, so ParseNumber accepts it and the failure comes from ToSingle.
  EXPECT_EQ(FailureNumberOf([] { ToSingle(ParseNumber("1E39")); }), kOverflow);
}

// -69 / 4 is -17.25 and must give -18, where truncation would give -17.
TEST(FloorTest, Values) {
  struct {
    long double value;
    long double floor;
  } cases[] = {{1.98L, 1},   {2, 2}, {-0.5L, -1},   {-69.0L / 4, -18},
               {-0.25L, -1}, {0, 0}, {1e20L, 1e20L}};
  for (const auto& c : cases) EXPECT_EQ(Floor(c.value), c.floor);
}

TEST(RoundToIntTest, HalfGoesToEven) {
  struct {
    long double value;
    int32_t rounded;
  } cases[] = {{2.5L, 2},    {3.5L, 4},         {-2.5L, -2},        {200, 200},
               {0.5L, 0},    {1.5L, 2},         {-0.5L, 0},         {0.49L, 0},
               {-1.51L, -2}, {32767.4L, 32767}, {-32768.5L, -32768}};
  for (const auto& c : cases) EXPECT_EQ(RoundToInt16(c.value), c.rounded);
}

TEST(RoundToIntDeathTest, Overflow) {
  const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
  const long double kInfinity = std::numeric_limits<long double>::infinity();
  long double int16_values[] = {32767.5L, 40000, -32768.51L, -32769, kNaN, kInfinity, -kInfinity};
  for (long double value : int16_values) {
    EXPECT_EQ(FailureNumberOf([value] { RoundToInt16(value); }), kOverflow);
  }
}

}  // namespace
