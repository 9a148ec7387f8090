/*
 * Converts between five-byte clock text and a count of minutes held as a float. Text of another
 * shape gives 0, the same as "00:00", so callers cannot tell the two apart. Going back, whole
 * numbers take an integer path and others the general one.
 */
#include "calendar/clock_minutes.h"

#include <cstdint>

#include "calendar/day_number.h"
#include "number/number_value.h"

float ClockToMinutes(const std::string& clock_text) {
  int32_t hours = 0;
  int32_t minutes = 0;
  // The length is tested first, so the indexing after it stays inside the text.
  if (clock_text.size() != 5 || clock_text[2] != ':' || !ReadTwoDigits(&clock_text[0], &hours) ||
      !ReadTwoDigits(&clock_text[3], &minutes)) {
    return 0;
  }
  return static_cast<float>(60 * hours + minutes);
}

std::string MinutesToClock(float minutes) {
  int32_t whole = 0;
  // A hand-edited field can hold a fraction or an exponent, which only numbers can place.
  if (!IsWholeWithin(minutes, kWholeFieldLimit, &whole)) return MinutesToClockInGeneral(minutes);
  int32_t hours = FloorQuotient(whole, 60);
  return JoinClockText(hours, whole - 60 * hours);
}

std::string MinutesToClockInGeneral(float minutes) {
  // For 90.5 minutes this gives 1 hour and leaves 30.5 as the rest.
  float hours = ToSingle(Floor(static_cast<long double>(minutes) / 60));
  float rest = ToSingle(minutes - 60 * static_cast<long double>(hours));
  std::string text = TwoDigitText(hours);
  text.push_back(':');
  return text + TwoDigitText(rest);
}

std::string JoinClockText(int32_t hours, int32_t minutes) {
  char text[5] = {0, 0, ':', 0, 0};
  PutTwoDigits(hours, text);
  PutTwoDigits(minutes, text + 3);
  // The array has no terminating zero, so its size must be passed.
  return std::string(text, sizeof text);
}
