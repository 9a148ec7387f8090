#include "calendar/clock_minutes.h"

#include "calendar/day_number.h"
#include "number/number_read.h"
#include "number/number_value.h"

float ClockToMinutes(const std::string& clock_text) {
  std::string hours_text = clock_text.substr(0, 2);
  std::string minutes_text =
      clock_text.size() < 2 ? clock_text : clock_text.substr(clock_text.size() - 2);
  long double hours = ParseNumber(hours_text);
  long double minutes = ParseNumber(minutes_text);
  return ToSingle(60 * hours + minutes);
}

std::string MinutesToClock(float minutes) {
  float hours = ToSingle(Floor(static_cast<long double>(minutes) / 60));
  float rest = ToSingle(minutes - 60 * static_cast<long double>(hours));
  std::string text = TwoDigitText(hours);
  text.push_back(':');
  return text + TwoDigitText(rest);
}
