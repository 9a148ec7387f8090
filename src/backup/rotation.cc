#include "backup/rotation.h"

#include "failure/run_error.h"
#include "number/number_read.h"
#include "number/number_value.h"
#include "state/state_file.h"
#include "version.h"

const char kRotationTable[] =
    "1234512346123471234823456234572345023451345673456034569345624567045679456784567356709567085"
    "6701567046709867091670926709570981709827098370986098120981309814098179812398124981259812081"
    "234812358123681239";

namespace {

constexpr size_t kTableLength = sizeof kRotationTable - 1;

// The stored cursor moved one position on, after 200 back to 1; `first` tells that the control
// record was never written.
float NextCursor(bool* first) {
  ReadRecord(kControlRecord);
  *first = HoldsNeverWrittenRecord();
  float cursor = ToSingle(static_cast<long double>(ParseNumber(FieldB())) + 1);
  return cursor > kTableLength ? 1 : cursor;
}

// The position is the cursor rounded, not the cursor's text read back: that text is cut to five
// bytes, so a cursor of 101.5 is stored as 101 while its code comes from position 102.
Turn TurnAt(float cursor, bool first) {
  int16_t position = RoundToInt16(cursor);
  if (position < 1)
    RunError(kIllegalFunctionCall, RecordInUse() + "the stored rotation position is below 1");
  return {kRotationTable[position - 1], position, first};
}

}  // namespace

Turn AdvanceRotation() {
  bool first = false;
  float cursor = NextCursor(&first);
  SetField(Field::kA, kVersionText);
  SetNumberField(Field::kB, cursor);
  WriteRecord(kControlRecord);
  return TurnAt(cursor, first);
}

Turn NextTurn() {
  bool first = false;
  float cursor = NextCursor(&first);
  return TurnAt(cursor, first);
}
