// The clock of the test build of the program: it stands at the time that the variable
// TAVISEL_TEST_CLOCK gives ("YYYY-MM-DD hh:mm:ss", optionally with a fraction of a second and
// then a UTC offset such as " +0100"), so that the tests of dated runs need no clock-faking tool.
// The offset tells which showing of a local time that the clock shows twice is meant; without
// it, the moment follows the time-zone rules as the program reads a stamp. The shipped program
// never links this.
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/output.h"

namespace platform {

namespace {

[[noreturn]] void BadClock() {
  // What the run gathered goes out first, as it would before any other line on standard error.
  SendStdout();
  std::fputs("test clock: set TAVISEL_TEST_CLOCK to \"YYYY-MM-DD hh:mm:ss[.fraction][ +hhmm]\"\n",
             stderr);
  std::exit(125);
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysSince1970(int year, int month, int day) {
  int64_t y = year - (month <= 2 ? 1 : 0);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t year_of_era = y - era * 400;
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// Reads " +hhmm" or " -hhmm" after the time into the reading's moment; false when absent.
bool ReadOffset(const char* text, LocalTime* reading) {
  char sign = 0;
  int hours = 0;
  int minutes = 0;
  if (std::sscanf(text, " %c%2d%2d", &sign, &hours, &minutes) != 3) return false;
  if (sign != '+' && sign != '-') BadClock();
  int64_t offset = (hours * 60 + minutes) * 60 * (sign == '-' ? -1 : 1);
  int64_t local = DaysSince1970(reading->year, reading->month, reading->day) * 86400 +
                  reading->hour * 3600 + reading->minute * 60 + reading->second;
  reading->epoch_seconds = local - offset;
  return true;
}

}  // namespace

LocalTime ReadLocalTime() {
  const char* text = std::getenv("TAVISEL_TEST_CLOCK");
  LocalTime reading;
  int end = 0;
  if (text == nullptr ||
      std::sscanf(text, "%d-%d-%d %d:%d:%d%n", &reading.year, &reading.month, &reading.day,
                  &reading.hour, &reading.minute, &reading.second, &end) < 6) {
    BadClock();
  }
  const char* rest = text + end;
  if (*rest == '.') {
    long scale = 100000000;
    for (++rest; *rest >= '0' && *rest <= '9'; ++rest, scale /= 10) {
      if (scale > 0) reading.nanosecond += (*rest - '0') * scale;
    }
  }
  if (!ReadOffset(rest, &reading)) {
    SecondsOfLocalTime(reading, &reading.epoch_seconds);
    reading.epoch_seconds += reading.second;
  }
  return reading;
}

}  // namespace platform
