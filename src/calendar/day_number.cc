#include "calendar/day_number.h"

#include <cstdint>

#include "number/number_format.h"
#include "number/number_value.h"

const char kMonthTable[] = "000031059090120151181212243273304334";

namespace {

constexpr int16_t kDecemberPosition = 34;
constexpr int16_t kFirstTwoDigitYear = 72;
constexpr size_t kMonthTableLength = sizeof kMonthTable - 1;

// The three-digit entry at 1-based `position`; a position whose entry would not lie wholly in
// the table (a month outside 1 to 12) reads as 0.
int16_t MonthEntryValue(int position) {
  if (position < 1 || static_cast<size_t>(position) + 2 > kMonthTableLength) return 0;
  // The table holds only digits, so the entry is read digit by digit.
  const char* entry = kMonthTable + position - 1;
  return static_cast<int16_t>((entry[0] - '0') * 100 + (entry[1] - '0') * 10 + (entry[2] - '0'));
}

float MonthEntry(int position) { return MonthEntryValue(position); }

bool IsLeapYearCount(int32_t year) { return year % 4 == 0; }

int16_t YearLength(int32_t years_since_1972) {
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

// The day, month and year of a text of three two-digit numbers joined by "/".
bool ReadDateDigits(const std::string& text, int32_t* day, int32_t* month, int32_t* year) {
  return text.size() == 8 && text[2] == '/' && text[5] == '/' && ReadTwoDigits(&text[0], day) &&
         ReadTwoDigits(&text[3], month) && ReadTwoDigits(&text[6], year);
}

int32_t DaysBeforeWholeMonth(int32_t month, int32_t leap_day) {
  int32_t entry = MonthEntryValue(3 * month - 2);
  return entry > 31 ? entry + leap_day : entry;
}

// The day number of a date's three numbers, by integer arithmetic.
float DayNumberOfDigits(int32_t day, int32_t month, int32_t year) {
  if (day == 0) return 0;
  // On purpose two-digit years below 72 belong to the century after 1972's, not to the one
  // before (doc/design.md).
  if (year < kFirstTwoDigitYear) year += 100;
  int32_t sum = 365 * year + day - 26280 + FloorQuotient(year - 69, 4);
  sum += MonthEntryValue(3 * month - 2);
  if (month > 2 && IsLeapYearCount(1900 + year)) sum += 1;
  return static_cast<float>(sum);
}

// DayNumberToDateInGeneral of a whole number within kWholeFieldLimit, by integer arithmetic.
std::string DateOfWholeDayNumber(int32_t n) {
  if (n == 0) return "01/01/72";
  int32_t years = FloorQuotient(n, 365);
  auto day_of_year_after = [n](int32_t y) { return n - 365 * y - FloorQuotient(y + 3, 4); };
  int32_t day_of_year = day_of_year_after(years);
  while (day_of_year < 1) day_of_year = day_of_year_after(--years);
  while (day_of_year > YearLength(years)) day_of_year -= YearLength(years++);
  int32_t leap_day = IsLeapYearCount(years) ? 1 : 0;
  // The month is the last one whose days before it are fewer than the day of the year; no
  // month has more than 31 days, so it is at least this estimate.
  int32_t month = (day_of_year - 1) / 31 + 1;
  while (month < 12 && DaysBeforeWholeMonth(month + 1, leap_day) < day_of_year) ++month;
  return JoinDateText(day_of_year - DaysBeforeWholeMonth(month, leap_day), month,
                      years + kFirstTwoDigitYear);
}

}  // namespace

float DateToDayNumber(const std::string& date_text) {
  int32_t day = 0;
  int32_t month = 0;
  int32_t year = 0;
  if (!ReadDateDigits(date_text, &day, &month, &year)) return 0;
  return DayNumberOfDigits(day, month, year);
}

std::string DayNumberToDate(float day_number) {
  int32_t whole = 0;
  if (IsWholeWithin(day_number, kWholeFieldLimit, &whole)) return DateOfWholeDayNumber(whole);
  // A hand-edited field can hold a fraction or an exponent, which only numbers can place.
  return DayNumberToDateInGeneral(day_number);
}

std::string DayNumberToDateInGeneral(float day_number) {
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

bool ReadTwoDigits(const char* at, int32_t* value) {
  if (at[0] < '0' || at[0] > '9' || at[1] < '0' || at[1] > '9') return false;
  *value = (at[0] - '0') * 10 + (at[1] - '0');
  return true;
}

std::string JoinDateText(int32_t day, int32_t month, int32_t year) {
  char text[8] = {0, 0, '/', 0, 0, '/', 0, 0};
  PutTwoDigits(day, text);
  PutTwoDigits(month, text + 3);
  PutTwoDigits(year, text + 6);
  return std::string(text, sizeof text);
}
