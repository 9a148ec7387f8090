/*
 * Checks ParseNumber against tables of texts and exact values, from plain decimals to radix
 * prefixes and type marks. Table rows run under a trace of their text, so a failure names its row.
 * Texts that must fail go through FailureNumberOf, whose error number is compared.
 */
#include "number/number_read.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>

#include "error_number.h"
#include "testing/failure.h"

namespace {

using testing_support::FailureNumberOf;

TEST(ParseNumberTest, Examples) {
  struct {
    // A std::string, since some rows hold NUL bytes: built without its length of 6, the text with
    // 34 after the NUL would end at 12 and test nothing more.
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

// A second sign, point or exponent ends the number, so 1E5E3 keeps 1E5 and 1E+-5 keeps 1. A zero
// stays 0 even with E99999, and 1.7976931348623158E308 lies above DBL_MAX but still rounds down to
// it.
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
  // With .01 the final 1 is the eighteenth digit and lifts 9007199254740993 above the halfway
  // point, so it goes up; with .001 it is the nineteenth and is dropped, and the tie goes to the
  // even ...992.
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
  // The digit stands for 1E-32761; with 32800 held at 32767 the result is 1E6, where the full
  // exponent would give 1E39.
  EXPECT_EQ(ParseNumber("." + std::string(32760, '0') + "1E32800"), 1e6);
  EXPECT_EQ(ParseNumber("1" + std::string(32770, '0') + "E-32800"), 1e3);
  EXPECT_EQ(ParseNumber("." + std::string(200000, '0') + "1E99999"), 0);
}

// Up to FFFF the digits count as a signed 16-bit value, above that as the low 32 bits, signed:
// &H8000 is -32768, and &H123456789 loses its leading 1. A sign after the prefix is applied last,
// so &H-FFFF is -(-1), or 1.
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

// The first mark ends the number, so 12!% never tests the %, and the H5 of 12&H5 is left unread.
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
  // A % refuses a point or an exponent even where the value is whole: 1.% and 1E2% fail though 1
  // and 100 would fit.
  const char* texts[] = {"40000%", "-32769%", "1.5%",        "1.%",          "1E2%", "1E%",   "%",
                         "-%",     "1.0&",    "2147483648&", "-2147483649&", ".&",   "\r&H1F"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FailureNumberOf([text] { ParseNumber(text); }), kTypeMismatch);
  }
}

TEST(ParseNumberDeathTest, Overflow) {
  // 1E400% shows the order of the checks: the double range fails before the mark does.
  std::string texts[] = {
      "1E400", "-1E400", "1E99999", "1.797693134862316E308", "1" + std::string(400, '0'), "1E400%"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FailureNumberOf([&text] { ParseNumber(text); }), kOverflow);
  }
}

}  // namespace
