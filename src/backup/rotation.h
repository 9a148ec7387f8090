// The rotation of the backup codes: the fixed table and the cursor in the control record.
#pragma once

/// The 200 backup codes that the runs walk through, one position per run.
extern const char kRotationTable[];

/// Moves the stored rotation cursor one position on (after 200 back to 1), writes it to the
/// control record and gives the backup code at the new position.
char AdvanceRotation();

/// The backup code that the next run takes, without moving the cursor.
char NextCode();
