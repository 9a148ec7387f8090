// The clock of the test build of the program: it stands at the time that the variable
// TAVISEL_TEST_CLOCK gives ("YYYY-MM-DD hh:mm:ss", optionally with a fraction of a second), so
// that the tests of dated runs need no clock-faking tool. The shipped program never links this.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

LocalTime ReadLocalTime() {
  const char* text = std::getenv("TAVISEL_TEST_CLOCK");
  LocalTime reading;
  int end = 0;
  if (text == nullptr ||
      std::sscanf(text, "%d-%d-%d %d:%d:%d%n", &reading.year, &reading.month, &reading.day,
                  &reading.hour, &reading.minute, &reading.second, &end) < 6) {
    std::fputs("test clock: set TAVISEL_TEST_CLOCK to \"YYYY-MM-DD hh:mm:ss[.fraction]\"\n",
               stderr);
    std::exit(125);
  }
  if (text[end] == '.') {
    long scale = 100000000;
    for (const char* digit = text + end + 1; *digit >= '0' && *digit <= '9' && scale > 0;
         ++digit, scale /= 10) {
      reading.nanosecond += (*digit - '0') * scale;
    }
  }
  return reading;
}

}  // namespace platform
