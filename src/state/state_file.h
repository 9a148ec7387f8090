// state/ owns the state file, Tavisel.dat: fixed 10-byte records of two 5-byte text fields,
// read and written one record at a time through a single record buffer, and the one copy of
// its records that the run keeps.
#pragma once

#include <cstdint>
#include <string>

#include "platform/outcome.h"

/// The state file's name, in the current folder.
extern const char kStateFileName[];

/// The record of the rotation cursor.
constexpr int32_t kControlRecord = 1;

/// The record of the latest backup run's stamp.
constexpr int32_t kLastRunRecord = 2;

/// The number of backup codes, 0 to 9, each with a record of its own.
constexpr int kCodeCount = 10;

/// The record of code 0, the first after the last-run stamp.
constexpr int32_t kFirstCodeRecord = kLastRunRecord + 1;

/// The record of code `code` (0 to 9); the one way to name it.
constexpr int32_t CodeRecord(int code) { return kFirstCodeRecord + code; }

/// The two 5-byte halves of the record buffer.
enum class Field { kA, kB };

/// The bytes of a record.
constexpr int kRecordLength = 10;

/// One record's ten bytes.
struct Record {
  char bytes[kRecordLength] = {};
};

/// True when two records hold the same bytes.
inline bool SameRecord(const Record& one, const Record& other) {
  for (int i = 0; i < kRecordLength; ++i) {
    if (one.bytes[i] != other.bytes[i]) return false;
  }
  return true;
}

/// The records that the run keeps a copy of, read in one read: the control, the last run and
/// every code's.
constexpr int32_t kImageRecords = CodeRecord(kCodeCount - 1);

/// Opens the state file for the rest of the run, creating it empty when it is missing; gives
/// true when it made the file.
bool OpenStateFile(const char* name = kStateFileName);

/// Opens the state file as OpenStateFile does, but never creates it: a missing file reads as an
/// empty one.
void OpenStateFileIfPresent(const char* name = kStateFileName);

/// Opens the state file for reading only, for a run that must not change it; a missing file is
/// not created and reads as an empty one.
void OpenStateFileForReading(const char* name = kStateFileName);

/// Opens the state file as a backup run would, without changing anything: fails as that open
/// would, and where a missing file could not be created; a missing file reads as an empty one.
/// Gives true when it is missing.
bool OpenStateFileForDryRun(const char* name = kStateFileName);

/// Fails as the first WriteRecord would where the system refuses the file's writes, writing
/// nothing.
void ProbeStateFileWrite();

/// True when a rotation has begun in the open state file: the file exists and its first record,
/// the rotation's, was written. The record buffer is left as it is.
bool RotationHasBegun();

/// Where no rotation has begun, what the open found, for the lines that say so: "no Tavisel.dat
/// in /home/me" where there was no file, else "Tavisel.dat in /home/me holds no rotation yet".
std::string NoRotationText();

/// Fails with kFileNotFound where no rotation has begun in the open state file, with
/// NoRotationText and `reason` after it; nothing is created or written.
void RefuseUnbegunRotation(const std::string& reason);

/// Closes the state file, if it is open; no record operation may follow.
void CloseStateFile();

/// Leaves the open state file to the end of the process, which closes it and lets its locks go
/// as a close would; no record operation may follow.
void LeaveStateFileToTheEnd();

/// Takes the state file's lock for a read-modify-write of its records, waiting at most
/// `wait_ms` for another program to let it go, and reads the records anew; false when it did
/// not get the lock. Where the file system has no locks, says so once on standard error and
/// gives true.
bool TryLockStateFile(int wait_ms);

/// Takes the state file's lock as TryLockStateFile does, and fails with error 70 where another
/// program holds it for three seconds, before anything is written.
void LockStateFile();

/// Lets the state file's lock go.
void UnlockStateFile();

/// Takes the lock of a backup code's target in the open state file, without waiting, until the
/// command and every process it started have ended; false while another run's command holds it.
/// Call it under the file's lock. Where the file system has no locks, says so once and gives true.
bool TryLockCode(int code);

/// True when the state file's name still names the open file: no command removed, renamed or
/// replaced it since it was opened.
bool StateFileIsStillNamed();

/// Puts on the disk what was written to the file system that holds the state file, so that a
/// copy kept there is on the disk before its record claims it; gives what the system said.
platform::Outcome SyncStateFileSystem();

/// Reads record n (from 1) into the buffer; bytes beyond the end of the file read as zero bytes.
/// It becomes the record in use.
void ReadRecord(int32_t n);

/// Makes record n the record whose numbers the run works on, as a read of it does.
void UseRecord(int32_t n);

/// Names the file and the record in use, for a failure of its numbers ("Tavisel.dat: record
/// 1: "); "" when no record is in use.
std::string RecordInUse();

/// Writes the buffer as record n (from 1) at once, whole or not at all; the buffer is left
/// unchanged.
void WriteRecord(int32_t n);

/// A record as it stood, and the length of the file then (as far as the kept records go), so
/// that it can be put back.
struct RecordImage {
  Record record;
  int64_t file_length = 0;
};

/// Puts the records written so far on the disk. Where that fails, record n goes back as
/// `earlier` shows it before the run fails, so that the file claims nothing the disk may lack.
void SyncStateFile(int32_t n, const RecordImage& earlier);

/// Reads record n into the buffer and gives its image; it becomes the record in use. After a
/// write of it, it gives what the file kept: the bytes written, where the file keeps them.
RecordImage ReadRecordImage(int32_t n);

/// Puts record n back as `earlier` shows it, under the file's lock, where the open file is still
/// the one so named and still holds `cleared` there; gives what kept it from going back instead
/// of failing the run, since it follows another failure.
platform::Outcome PutBackRecord(int32_t n, const RecordImage& earlier, const RecordImage& cleared);

/// Says on standard error that record n could not be put back, and why.
void TellNotPutBack(int32_t n, const platform::Outcome& outcome);

/// The record buffer's ten bytes.
Record BufferedRecord();

/// Puts a whole record into the buffer.
void SetBufferedRecord(const Record& record);

/// The five bytes of field A as they stand in the buffer.
std::string FieldA();

/// The five bytes of field B as they stand in the buffer.
std::string FieldB();

/// Puts the first five bytes of `text` into a field, padded on the right with blanks.
void SetField(Field field, const std::string& text);

/// Puts a number's text into a field, cut to five bytes.
void SetNumberField(Field field, float value);

/// Puts a day number's text into field A; a six-byte text of a positive number loses its sign
/// blank so that five-digit day numbers fit whole.
void SetDayNumberField(float day_number);

/// Puts the form of a code record that holds no stamp into both fields: "    0" each.
void SetNeverUsedFields();

/// True when the buffer holds exactly what SetNeverUsedFields puts there.
bool HoldsNeverUsedFields();

/// True when the buffer holds ten zero bytes, as a record that was never written reads.
bool HoldsNeverWrittenRecord();

/// True when a field holds only zero bytes and blanks, as one never written does; a number
/// written there, 0 included, always leaves a digit.
bool IsUnwrittenField(Field field);
