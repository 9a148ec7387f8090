// The rotation of the backup codes: the fixed table and the cursor in the control record.
#pragma once

/// The 200 backup codes that the runs walk through, one position per run.
extern const char kRotationTable[];

/// One move of the rotation: the code a run takes, the position of the table it came from, and
/// whether it is the first, no run having written the control record before.
struct Turn {
  char code = '1';
  int position = 1;
  bool first = false;
};

/// Moves the stored rotation cursor one position on (after 200 back to 1), writes it to the
/// control record and gives the code at the new position.
Turn AdvanceRotation();

/// The move that the next run makes, without moving the cursor.
Turn NextTurn();
