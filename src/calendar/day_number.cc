#include "calendar/day_number.h"

#include <cstdint>

#include "number/number_format.h"
#include "number/number_read.h"
#include "number/number_value.h"

const char kMonthTable[] = "000031059090120151181212243273304334";

namespace {

constexpr int16_t kDecemberPosition = 34;
constexpr int16_t kFirstTwoDigitYear = 72;
constexpr size_t kMonthTableLength = sizeof kMonthTable - 1;

// Bytes of `text` from `start` (0-based); a range beyond the end is cut, never read.
std::string Slice(const std::string& text, size_t start, size_t count) {
  return start < text.size() ? text.substr(start, count) : std::string();
}

std::string LastTwo(const std::string& text) {
  return text.size() < 2 ? text : text.substr(text.size() - 2);
}

int16_t WholeNumberOf(const std::string& text) { return RoundToInt16(ParseNumber(text)); }

// The three-digit entry at 1-based `position`; a position whose entry would not lie wholly in
// the table (a month outside 1 to 12) reads as 0.
float MonthEntry(int position) {
  if (position < 1 || static_cast<size_t>(position) + 2 > kMonthTableLength) return 0;
  // The table holds only digits, so the entry is read digit by digit.
  const char* entry = kMonthTable + position - 1;
  return static_cast<float>((entry[0] - '0') * 100 + (entry[1] - '0') * 10 + (entry[2] - '0'));
}

bool IsLeapYearCount(int year) { return year % 4 == 0; }

int16_t YearLength(int16_t years_since_1972) {
  return IsLeapYearCount(years_since_1972) ? 366 : 365;
}

// Day of the year for `years_since_1972` whole years before it, leap days of those years
// taken out.
int16_t DayOfYear(float n, int16_t years_since_1972) {
  long double years = years_since_1972;
  return RoundToInt16(n - 365 * years - Floor((years + 3) / 4));
}

// Any 16-bit year count that fits may leave the estimate more than one year out, so the
// correction repeats until the day lies in its year.
void CorrectYearEstimate(float n, int16_t* years, int16_t* day_of_year) {
  while (*day_of_year < 1) {
    *years = RoundToInt16(static_cast<long double>(*years) - 1);
    *day_of_year = DayOfYear(n, *years);
  }
  while (*day_of_year > YearLength(*years)) {
    *day_of_year = static_cast<int16_t>(*day_of_year - YearLength(*years));
    *years = RoundToInt16(static_cast<long double>(*years) + 1);
  }
}

float DaysBeforeMonth(int16_t position, int16_t leap_day) {
  float entry = MonthEntry(position);
  return entry > 31 ? entry + leap_day : entry;
}

}  // namespace

float DateToDayNumber(const std::string& date_text) {
  if (ParseNumber(date_text) == 0) return 0;
  int16_t day = WholeNumberOf(Slice(date_text, 0, 2));
  int16_t month = WholeNumberOf(Slice(date_text, 3, 2));
  int16_t year = WholeNumberOf(LastTwo(date_text));
  // On purpose two-digit years below 72 belong to the century after 1972's, not to the one
  // before (README, "Platform notes").
  if (year < kFirstTwoDigitYear) year = static_cast<int16_t>(year + 100);
  long double y = year;
  long double sum = 365 * y + day - 26280 + Floor((y - 69) / 4);
  sum += MonthEntry(3 * month - 2);
  if (month > 2 && IsLeapYearCount(1900 + year)) sum += 1;
  return ToSingle(sum);
}

std::string DayNumberToDate(float day_number) {
  if (day_number == 0) return "01/01/72";
  int16_t years = RoundToInt16(Floor(static_cast<long double>(day_number) / 365));
  int16_t day_of_year = DayOfYear(day_number, years);
  CorrectYearEstimate(day_number, &years, &day_of_year);
  int16_t leap_day = IsLeapYearCount(years) ? 1 : 0;
  int16_t position = kDecemberPosition;
  // January's entry is 0 and every day of the year is at least 1, so the search ends there.
  while (position > 1 && day_of_year <= DaysBeforeMonth(position, leap_day)) position -= 3;
  float day = ToSingle(day_of_year - DaysBeforeMonth(position, leap_day));
  float month = ToSingle((position + 2) / 3);
  float year = ToSingle(static_cast<long double>(years) + kFirstTwoDigitYear);
  std::string text = TwoDigitText(day);
  text += '/';
  text += TwoDigitText(month);
  text += '/';
  text += TwoDigitText(year);
  return text;
}

std::string TwoDigitText(float x) {
  // The sign position becomes the leading "0" when only one character follows it.
  std::string text = FormatNumber(x);
  size_t size = text.size();
  return {size == 2 ? '0' : text[size - 2], text[size - 1]};
}
