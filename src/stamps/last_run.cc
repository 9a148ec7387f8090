/*
 * Turns the last-run record's two text fields into one console line, time before date.
 */
#include "stamps/last_run.h"

#include "calendar/clock_minutes.h"
#include "calendar/day_number.h"
#include "console/console_writer.h"
#include "number/number_read.h"
#include "number/number_value.h"
#include "state/state_file.h"

void ShowLastRun() {
  ReadRecord(kLastRunRecord);
  // No other record may be read before both fields are taken from the shared buffer.
  float day = ToSingle(ParseNumber(FieldA()));
  float minutes = ToSingle(ParseNumber(FieldB()));
  Write("Last Code was at ");
  Write(MinutesToClock(minutes));
  Write(" on ");
  WriteLine(DayNumberToDate(day));
}
