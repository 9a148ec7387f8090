/*
 * Checks how numbers become text, how text becomes numbers and how values are narrowed, mostly
 * through tables that pair an input with its exact result. Calls that must fail run inside
 * FailureNumberOf, and the error number it gives is compared with the expected one. The round
 * trips at the end join FormatNumber and ParseNumber: whole numbers must come back unchanged,
 * other floats must match SevenDigitValue, a separate computation of the rounding.
 */
#include "console/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "testing/failure.h"

namespace {

using testing_support::FailureNumberOf;

// The rows straddle the limits of the layouts. 0.1234567 has its last digit at 10^-7 and stays
// fixed, while 0.01234567 has it at 10^-8 and takes the exponent form; 10000000 needs eight digits
// before the point and does the same. 1234566.5 shows that a half rounds up, as rounding to even
// would give 1234566.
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

// The magnitude of -32768 does not fit in 16 bits, so FormatNumber has to widen the value before
// it drops the sign.
TEST(FormatNumberTest, Int16s) {
  struct {
    int16_t value;
    const char* text;
  } cases[] = {{0, " 0"},  {92, " 92"},       {100, " 100"},
               {-1, "-1"}, {32767, " 32767"}, {-32768, "-32768"}};
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text);
}

// Neither an infinity nor a NaN passes the comparison with 1e7 that guards the cast to int32_t, so
// both reach the finiteness check in SevenDigits.
TEST(FormatNumberTest, InfinityAndNaNFailWithOverflow) {
  const float kInfinity = std::numeric_limits<float>::infinity();
  for (float x : {kInfinity, -kInfinity, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(FailureNumberOf([x] { FormatNumber(x); }), kOverflow) << x;
  }
}

TEST(ParseNumberTest, Examples) {
  struct {
    // A std::string built with a length, because a zero byte would end a plain C string. The
    // literals are split after \0, since "\034" would read as a single octal escape.
    std::string text;
    double value;
  } cases[] = {
      {"", 0},
      {"     ", 0},
      {std::string(5, '\0'), 0},
      {" 7305", 7305},
      {" 12  ", 12},
      {"-26  ", -26},
      {"    0", 0},
      {"031", 31},
      {"1 2", 12},
      {"12AB", 12},
      {"1E3", 1000},
      {"1d3", 1000},
      {".5", 0.5},
      {std::string(" 12\0"
                   "34",
                   6),
       12},
      {std::string("\0"
                   "12",
                   3),
       0},
      {"v1.1", 0},
      {"&H1F", 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
}

// A second sign, point or exponent letter ends the number where it stands, so "+-7" has no digits
// and gives 0. "0E99999" relies on the early return for a zero significand: zero times an infinite
// power of ten would be a NaN.
TEST(ParseNumberTest, DecimalSyntax) {
  struct {
    std::string text;
    double value;
  } cases[] = {
      {"1 2 3", 123},
      {" 59  ", 59},
      {" - 5", -5},
      {"\t\n 42", 42},
      {"1\r\n2", 12},
      {"\r42", 42},
      {"+7", 7},
      {"+-7", 0},
      {"--5", 0},
      {"1,000", 1},
      {"1.2.3", 1.2},
      {".5.5", 0.5},
      {"1-2", 1},
      {"1E", 1},
      {"E5", 0},
      {",5", 0},
      {"1e-3", 0.001},
      {"1E+2", 100},
      {"1D-2", 0.01},
      {"2.5e 1", 25},
      {"1E+-5", 1},
      {"1E5E3", 100000},
      {"1.5E3.2", 1500},
      {"-.25", -0.25},
      {"0.0005", 0.0005},
      {"-0", 0},
      {"0E99999", 0},
      {"0.000E400", 0},
      {"1E-99999", 0},
      {"1E-400", 0},
      {"000000000000000000000012", 12},
      {"123456789012345", 123456789012345.0},
      {"-999999999999999", -999999999999999.0},
      {"1.7976931348623157E308", DBL_MAX},
      {"1.7976931348623158E308", DBL_MAX},
      {"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
}

// 2^53 + 1 and 2^54 + 2 lie halfway between two doubles; only the first 18 significant digits
// decide which way they go.
TEST(ParseNumberTest, EighteenSignificantDigits) {
  // 9007199254740993.01 has exactly eighteen digits, so its last 1 counts and lifts the value past
  // the halfway point to ...994. With .001 that 1 is the nineteenth digit and is dropped, and the
  // tie goes to the even ...992. A digit dropped before the point still counts as a place, hence
  // the final 0 in the last row.
  struct {
    std::string text;
    double value;
  } cases[] = {
      {"9007199254740993.01", 9007199254740994.0},
      {"9007199254740993.001", 9007199254740992.0},
      {"18014398509481986.1", 18014398509481988.0},
      {"18014398509481986.001", 18014398509481984.0},
      {"1234567890123456789", 1234567890123456780.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
}

// The exponent is held at 32767 in magnitude, which shows when the point moves far.
TEST(ParseNumberTest, ExponentIsHeld) {
  // The point gives -32761 places and the held exponent 32767, which leaves 10^6; an exponent of
  // 32800 would give 10^39.
  EXPECT_EQ(ParseNumber("." + std::string(32760, '0') + "1E32800"), 1e6);
  // Eighteen digits make the significand 10^17 and the other 32753 zeros become places; less 32767
  // that is 10^-14, so the result is 10^3.
  EXPECT_EQ(ParseNumber("1" + std::string(32770, '0') + "E-32800"), 1e3);
  // Here the count of places is held too, at -100000, and the sum of -67233 still gives zero.
  EXPECT_EQ(ParseNumber("." + std::string(200000, '0') + "1E99999"), 0);
}

// Values from 8000 to FFFF hex wrap as 16-bit numbers and those from 80000000 as 32-bit ones,
// while 10000 stays 65536. A sign after the prefix applies after the wrap, so "&H-FFFF" is -(-1) =
// 1. RadixValue's result is returned before CheckTypeMark, which is why "&HFFFFF%" passes.
TEST(ParseNumberTest, RadixPrefixes) {
  struct {
    std::string text;
    double value;
  } cases[] = {
      {"&H1F", 31},
      {"&h1f", 31},
      {"  &H1F", 31},
      {"&HFFFF", -1},
      {"&H7FFF", 32767},
      {"&H8000", -32768},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H80000000", -2147483648.0},
      {"&H7FFFFFFF", 2147483647.0},
      {"&H123456789", 0x23456789},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&9", 0},
      {"&", 0},
      {"&H", 0},
      {"&HG", 0},
      {"&H 1F", 0},
      {"&H-1F", -31},
      {"&H+1F", 31},
      {"&-7", -7},
      {"&H-FFFF", 1},
      {"&H-80000000", 2147483648.0},
      {"&H1F%", 31},
      {"&HFFFFF%", 1048575},
      {"&H1F.5", 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
}

// Only the first byte after the number, blanks skipped, is taken as its mark: in "12!%" that is
// "!", and the "%" is never looked at.
TEST(ParseNumberTest, TypeMarksThatFit) {
  struct {
    std::string text;
    double value;
  } cases[] = {
      {"32767%", 32767},
      {"-32768%", -32768},
      {"12 %", 12},
      {"007%", 7},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"40000&", 40000},
      {"1.5!", 1.5},
      {"1E3#", 1000},
      {"12&H5", 12},
      {"12!%", 12},
      {"12#&", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
}

// A carriage return is skipped only inside a decimal number, so "&" after one is a type mark
// on a number without digits.
TEST(ParseNumberDeathTest, TypeMismatch) {
  // A mark fails for a value out of its range, for a point or exponent even when the value is
  // whole ("1.0&", "1E2%"), and for a number without digits.
  const char* texts[] = {"40000%", "-32769%", "1.5%",        "1.%",          "1E2%", "1E%",   "%",
                         "-%",     "1.0&",    "2147483648&", "-2147483649&", ".&",   "\r&H1F"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FailureNumberOf([text] { ParseNumber(text); }), 13);
  }
}

// "1E400%" gives 6 and not 13 because DecimalValue checks the range before CheckTypeMark sees the
// mark.
TEST(ParseNumberDeathTest, Overflow) {
  std::string texts[] = {
      "1E400", "-1E400", "1E99999", "1.797693134862316E308", "1" + std::string(400, '0'), "1E400%"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FailureNumberOf([&text] { ParseNumber(text); }), 6);
  }
}

// 0x1.fffffefp127 lies just under the halfway point above FLT_MAX and still rounds down to it. A
// value too small for a float becomes zero without an error.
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

// 0x1.ffffffp127 is the halfway point itself, which would round to infinity, so the limit is
// inclusive.
TEST(ToSingleDeathTest, Overflow) {
  long double values[] = {0x1.ffffffp127L, -0x1.ffffffp127L, 1e39L,
                          std::numeric_limits<long double>::infinity(),
                          std::numeric_limits<long double>::quiet_NaN()};
  for (long double value : values) EXPECT_EQ(FailureNumberOf([value] { ToSingle(value); }), 6);
  // 1E39 fits a double, so ParseNumber accepts it and the failure comes from ToSingle.
  EXPECT_EQ(FailureNumberOf([] { ToSingle(ParseNumber("1E39")); }), 6);
}

// The negative rows tell a floor from a cut toward zero: -69/4 is -17.25 and gives -18.
TEST(FloorTest, Values) {
  struct {
    long double value;
    long double floor;
  } cases[] = {{1.98L, 1},   {2, 2}, {-0.5L, -1},   {-69.0L / 4, -18},
               {-0.25L, -1}, {0, 0}, {1e20L, 1e20L}};
  for (const auto& c : cases) EXPECT_EQ(Floor(c.value), c.floor);
}

// The range is checked after rounding, so -32768.5 goes to the even -32768 and is accepted.
TEST(RoundToIntTest, HalfGoesToEven) {
  struct {
    long double value;
    int32_t rounded;
  } cases[] = {{2.5L, 2},    {3.5L, 4},         {-2.5L, -2},        {200, 200},
               {0.5L, 0},    {1.5L, 2},         {-0.5L, 0},         {0.49L, 0},
               {-1.51L, -2}, {32767.4L, 32767}, {-32768.5L, -32768}};
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToInt16(c.value), c.rounded);
    EXPECT_EQ(RoundToInt32(c.value), c.rounded);
  }
  EXPECT_EQ(RoundToInt32(2147483647.4L), 2147483647);
  EXPECT_EQ(RoundToInt32(-2147483648.5L), INT32_MIN);
  EXPECT_EQ(RoundToInt32(40000), 40000);
}

TEST(RoundToIntDeathTest, Overflow) {
  const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
  const long double kInfinity = std::numeric_limits<long double>::infinity();
  // 32767.5 is a tie that goes to the even 32768, one past the range.
  long double int16_values[] = {32767.5L, 40000, -32768.51L, -32769, kNaN, kInfinity};
  for (long double value : int16_values) {
    EXPECT_EQ(FailureNumberOf([value] { RoundToInt16(value); }), 6);
  }
  long double int32_values[] = {3e9L, 2147483647.5L, -2147483649.0L, kNaN, -kInfinity};
  for (long double value : int32_values) {
    EXPECT_EQ(FailureNumberOf([value] { RoundToInt32(value); }), 6);
  }
}

// Every whole number the program stores comes back exactly, also from a blank-padded field.
TEST(NumberTextRoundTripTest, WholeNumbers) {
  for (int32_t i = -10000; i <= 10000; ++i) {
    float x = static_cast<float>(i);
    std::string text = FormatNumber(x);
    ASSERT_EQ(ParseNumber(text), i) << text;
    // Shorter texts are padded to five characters, the width of a sign and four digits.
    if (text.size() < 5) {
      ASSERT_EQ(ParseNumber(text + std::string(5 - text.size(), ' ')), i);
    }
  }
  for (int32_t i = -9999999; i <= 9999999; i += 331) {
    std::string text = FormatNumber(static_cast<float>(i));
    // Up to seven digits, a whole number must print without a point or an exponent.
    ASSERT_EQ(text.find_first_of(".E"), std::string::npos) << text;
    ASSERT_EQ(ParseNumber(text), i) << text;
  }
}

// x rounded to seven significant digits, computed apart from the code under test: a remainder
// within 5e-10 of a half counts as a half (the rounding to sixteen digits) and rounds up.
long double SevenDigitValue(float x) {
  long double magnitude = std::fabs(static_cast<long double>(x));
  // The logarithm can land one off beside a power of ten, so the loops below correct the estimate.
  // x must be finite and not zero, or there is no such power.
  int power = static_cast<int>(std::floor(std::log10(magnitude)));
  while (magnitude >= std::pow(10.0L, power + 1)) ++power;
  while (magnitude < std::pow(10.0L, power)) --power;
  int shift = 6 - power;
  long double scaled =
      shift >= 0 ? magnitude * std::pow(10.0L, shift) : magnitude / std::pow(10.0L, -shift);
  long double whole = std::floor(scaled);
  // Sixteen digits leave nine places after the seven, so half a unit of the last place is 5e-10.
  if (scaled - whole >= 0.5L - 5e-10L) whole += 1;
  long double value = shift >= 0 ? whole / std::pow(10.0L, shift) : whole * std::pow(10.0L, -shift);
  return x < 0 ? -value : value;
}

void ExpectReadsBackRounded(float x) {
  std::string text = FormatNumber(x);
  // The longest form is a sign, seven digits, a point and "E-nn": 1 + 7 + 1 + 4 = 13.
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
  // The fixed seed yields the same floats on every run.
  std::mt19937 generator(20240611);
  for (int i = 0; i < 20000; ++i) {
    uint32_t bits = static_cast<uint32_t>(generator());
    // All exponent bits set means an infinity or a NaN, which FormatNumber refuses.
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
