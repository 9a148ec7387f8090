#include "number/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "error_number.h"
#include "number/number_read.h"
#include "testing/failure.h"

namespace {

using testing_support::FailureNumberOf;

TEST(FormatNumberTest, Singles) {
  struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {3.0f, " 3"},
      {-26.0f, "-26"},
      {200.0f, " 200"},
      {1439.0f, " 1439"},
      {7305.0f, " 7305"},
      {10000.0f, " 10000"},
      {9999999.0f, " 9999999"},
      {-9999999.0f, "-9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {16777215.0f, " 1.677722E+07"},
      {16777216.0f, " 1.677722E+07"},
      {1234567.5f, " 1234568"},
      {1234566.5f, " 1234567"},
      {9999999.5f, " 1E+07"},
      {1200.0f, " 1200"},
      {0.25f, " .25"},
      {-0.5f, "-.5"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {0.1f, " .1"},
      {123.4567f, " 123.4567"},
      {0.1234567f, " .1234567"},
      {0.01234567f, " 1.234567E-02"},
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {0.00000001f, " 1E-08"},
      {3.4028234E+38f, " 3.402823E+38"},
      {-3.4028234E+38f, "-3.402823E+38"},
      {1e30f, " 1E+30"},
      {1.17549435E-38f, " 1.175494E-38"},
      {1.401298E-45f, " 1.401298E-45"},
      {1.5f, " 1.5"},
      {-1234.5f, "-1234.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatNumber(c.value), c.text);
  }
}

// The integer path must give the general text for every whole number a five-byte field
// spells: up to 99999 in digits alone, and beyond that only with an exponent, so with at most
// three significant digits.
TEST(FormatNumberTest, WholeNumbersOfAFieldGiveTheGeneralText) {
  auto expect_general = [](int32_t i) {
    float x = static_cast<float>(i);
    ASSERT_EQ(FormatNumber(x), FormatNumberInGeneral(x)) << i;
    ASSERT_EQ(FormatNumber(-x), FormatNumberInGeneral(-x)) << -i;
  };
  for (int32_t i = 0; i <= 99999; ++i) expect_general(i);
  for (int32_t digits = 1; digits <= 999; ++digits) {
    for (int32_t i = digits * 10; i < 10000000; i *= 10) expect_general(i);
  }
}

TEST(FormatNumberTest, Int16s) {
  struct {
    int16_t value;
    const char* text;
  } cases[] = {{0, " 0"},  {92, " 92"},       {100, " 100"},
               {-1, "-1"}, {32767, " 32767"}, {-32768, "-32768"}};
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text);
}

TEST(FormatNumberTest, InfinityAndNaNFailWithOverflow) {
  const float kInfinity = std::numeric_limits<float>::infinity();
  for (float x : {kInfinity, -kInfinity, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(FailureNumberOf([x] { FormatNumber(x); }), kOverflow) << x;
  }
}

// Every whole number the program stores comes back exactly, also from a blank-padded field.
TEST(NumberTextRoundTripTest, WholeNumbers) {
  for (int32_t i = -10000; i <= 10000; ++i) {
    float x = static_cast<float>(i);
    std::string text = FormatNumber(x);
    ASSERT_EQ(ParseNumber(text), i) << text;
    if (text.size() < 5) {
      ASSERT_EQ(ParseNumber(text + std::string(5 - text.size(), ' ')), i);
    }
  }
  for (int32_t i = -9999999; i <= 9999999; i += 331) {
    std::string text = FormatNumber(static_cast<float>(i));
    ASSERT_EQ(text.find_first_of(".E"), std::string::npos) << text;
    ASSERT_EQ(ParseNumber(text), i) << text;
  }
}

// x rounded to seven significant digits, computed apart from the code under test: a remainder
// within 5e-10 of a half counts as a half (the rounding to sixteen digits) and rounds up.
long double SevenDigitValue(float x) {
  long double magnitude = std::fabs(static_cast<long double>(x));
  int power = static_cast<int>(std::floor(std::log10(magnitude)));
  while (magnitude >= std::pow(10.0L, power + 1)) ++power;
  while (magnitude < std::pow(10.0L, power)) --power;
  int shift = 6 - power;
  long double scaled =
      shift >= 0 ? magnitude * std::pow(10.0L, shift) : magnitude / std::pow(10.0L, -shift);
  long double whole = std::floor(scaled);
  if (scaled - whole >= 0.5L - 5e-10L) whole += 1;
  long double value = shift >= 0 ? whole / std::pow(10.0L, shift) : whole * std::pow(10.0L, -shift);
  return x < 0 ? -value : value;
}

void ExpectReadsBackRounded(float x) {
  std::string text = FormatNumber(x);
  ASSERT_LE(text.size(), 13u) << text;
  long double expected = SevenDigitValue(x);
  long double got = ParseNumber(text);
  // A wrong seventh digit is off by 1e-7 or more; the double nearest the digits by 1.2e-16.
  ASSERT_LE(std::fabs(got - expected), std::fabs(expected) * 4e-16L)
      << text << " from " << x << " expected " << static_cast<double>(expected);
}

TEST(NumberTextRoundTripTest, SweepOfFloats) {
  for (int i = -10000; i <= 10000; ++i) {
    if (i != 0) ExpectReadsBackRounded(static_cast<float>(i) / 8);
  }
  std::mt19937 generator(20240611);
  for (int i = 0; i < 20000; ++i) {
    uint32_t bits = static_cast<uint32_t>(generator());
    if (((bits >> 23) & 0xFF) == 0xFF) continue;
    float x = 0;
    std::memcpy(&x, &bits, sizeof x);
    if (x != 0) ExpectReadsBackRounded(x);
  }
  for (float x : {1234567.5f, 1234566.5f, 9999999.5f, FLT_MAX, FLT_MIN, 0x1p-149f, 0.1f, 1e-7f,
                  1e7f, 99999.995f}) {
    ExpectReadsBackRounded(x);
  }
}

}  // namespace
