#include "state/state_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "failure/diagnostics.h"
#include "failure/run_error.h"
#include "number/number_format.h"
#include "platform/files.h"
#include "platform/outcome.h"

const char kStateFileName[] = "Tavisel.dat";

namespace {

constexpr int kRecordLength = 10;
constexpr int kFieldLength = 5;
constexpr char kNeverUsedField[] = "    0";
// Long enough for any run's few reads and writes; short enough not to hang a cron job.
constexpr int kLockWaitMs = 3000;
// A record that a failed run puts back waits as long as the stamp after a command would.
constexpr int kPutBackLockWaitMs = 30000;

// The one open state file of the run; the platform only lends the handle.
struct StateFile {
  bool open = false;
  bool locked = false;
  bool in_lock_span = false;   // from a lock taken (or none to take) to its unlock
  bool no_locks_told = false;  // the file system has no locks; said once
  bool missing = false;        // opened for reading where there is no file: reads as empty
  std::string name;
  platform::FileHandle handle;
  char record_buffer[kRecordLength] = {};
  // The records that ReadRecordsAhead read, zero bytes past the file's end; none when 0.
  char ahead[kAheadRecords * kRecordLength] = {};
  size_t ahead_size = 0;
  // The record at image_offset as this lock span read it, and so what the file holds there
  // until it is written; none when -1.
  RecordImage image;
  int64_t image_offset = -1;
};

StateFile g_state_file;

[[noreturn]] void Fail(const platform::Outcome& outcome) {
  RunError(outcome.error, g_state_file.name + ": " + outcome.reason);
}

// The record whose numbers the run works on, to name in their failures; 0 for none.
int32_t g_record_in_use = 0;

std::string RecordName(int32_t n) {
  return g_state_file.name + ": record " + std::to_string(n) + ": ";
}

[[noreturn]] void FailRecord(int number, int32_t n) {
  RunError(number, RecordName(n) + ErrorMessage(number));
}

int64_t RecordOffset(int32_t n) {
  if (!g_state_file.open) FailRecord(kBadFileNameOrNumber, n);
  if (n <= 0) FailRecord(kBadRecordNumber, n);
  return (static_cast<int64_t>(n) - 1) * kRecordLength;
}

char* FieldStart(Field field) {
  return g_state_file.record_buffer + (field == Field::kA ? 0 : kFieldLength);
}

int64_t FileLength() {
  int64_t length = 0;
  platform::Outcome outcome = platform::FileLength(g_state_file.handle, &length);
  if (outcome.error != 0) Fail(outcome);
  return length;
}

size_t ReadBytes(int64_t offset, char* data, size_t size = kRecordLength) {
  if (g_state_file.missing) return 0;
  size_t got = 0;
  platform::Outcome outcome = platform::ReadAt(g_state_file.handle, offset, data, size, &got);
  if (outcome.error != 0) Fail(outcome);
  return got;
}

// The record at `offset` as it stands, and the file's length, without touching the buffer.
// Under the lock, a record read once is not read again before it is written.
RecordImage ImageAt(int64_t offset) {
  if (g_state_file.in_lock_span && g_state_file.image_offset == offset) return g_state_file.image;
  RecordImage image;
  image.file_length = FileLength();
  char bytes[kRecordLength] = {};
  if (offset < image.file_length) ReadBytes(offset, bytes);
  image.bytes.assign(bytes, kRecordLength);
  if (g_state_file.in_lock_span) {
    g_state_file.image = image;
    g_state_file.image_offset = offset;
  }
  return image;
}

void ForgetImage() { g_state_file.image_offset = -1; }

// After `written` bytes went to the record at `offset`: the bytes of them that the file held
// before go back as `earlier` shows them, and the part that lay past the file's earlier end is
// cut off again, unless the file has grown beyond this record since.
platform::Outcome PutBack(int64_t offset, size_t written, const RecordImage& earlier) {
  ForgetImage();
  int64_t held = earlier.file_length - offset;
  size_t back = held <= 0 ? 0 : std::min(written, static_cast<size_t>(held));
  if (back > 0) {
    size_t put = 0;
    platform::Outcome outcome =
        platform::WriteAt(g_state_file.handle, offset, earlier.bytes.data(), back, &put);
    if (outcome.error != 0 || put < back) return outcome;
  }
  int64_t end = offset + static_cast<int64_t>(written);
  int64_t length = 0;
  platform::Outcome outcome = platform::FileLength(g_state_file.handle, &length);
  if (outcome.error != 0 || earlier.file_length >= end || length != end) return outcome;
  return platform::CutFile(g_state_file.handle, earlier.file_length);
}

// The record at `offset` goes back as `image` shows it, whole or not at all: where only part of
// it is stored, what stood there (`now`) goes back. Gives what failed instead of failing the
// run, since it follows another failure, whose report must not be lost.
platform::Outcome RestoreImage(int64_t offset, const RecordImage& image, const RecordImage& now) {
  g_state_file.ahead_size = 0;
  if (image.file_length < offset + kRecordLength) return PutBack(offset, kRecordLength, image);
  size_t put = 0;
  platform::Outcome outcome =
      platform::WriteAt(g_state_file.handle, offset, image.bytes.data(), kRecordLength, &put);
  ForgetImage();
  if (outcome.error != 0 || put == kRecordLength) return outcome;
  PutBack(offset, put, now);
  return {kDiskFull, "only " + std::to_string(put) + " of a record's 10 bytes could be written"};
}

// The record at `offset` and the file's length, as they stand, for a put-back.
platform::Outcome ReadImage(int64_t offset, RecordImage* image) {
  platform::Outcome outcome = platform::FileLength(g_state_file.handle, &image->file_length);
  char bytes[kRecordLength] = {};
  size_t got = 0;
  if (outcome.error == 0 && offset < image->file_length) {
    outcome = platform::ReadAt(g_state_file.handle, offset, bytes, kRecordLength, &got);
  }
  image->bytes.assign(bytes, kRecordLength);
  return outcome;
}

// Only a record that still stands as this run cleared it, in the file so named, is this run's
// to put back; one that another program changed since is left as it is.
platform::Outcome PutBackIfCleared(int64_t offset, const RecordImage& earlier,
                                   const RecordImage& cleared) {
  bool same = false;
  platform::Outcome outcome =
      platform::IsSameFile(g_state_file.handle, g_state_file.name.c_str(), &same);
  if (outcome.error != 0 || !same) return outcome;
  RecordImage now;
  outcome = ReadImage(offset, &now);
  if (outcome.error != 0 || now.bytes != cleared.bytes || now.file_length < cleared.file_length) {
    return outcome;
  }
  return RestoreImage(offset, earlier, now);
}

// On a file system without locks (some network mounts) overlapping runs can share a position
// or a code, so the run says so once.
void TellNoLocks() {
  if (g_state_file.no_locks_told) return;
  g_state_file.no_locks_told = true;
  Diagnose(g_state_file.name + ": the file system has no locks; going on without them");
}

bool IsNeverWritten(const char* record) {
  for (int i = 0; i < kRecordLength; ++i) {
    if (record[i] != '\0') return false;
  }
  return true;
}

// Each open starts afresh, also where several runs share one process (the in-process tests).
void StartAfresh(const char* name) {
  g_state_file = StateFile{};
  g_state_file.name = name;
  g_record_in_use = 0;
}

// The state file, where it exists, as OpenStateFile opens it; with `probe`, a missing file fails
// where creating it would.
void OpenPresent(const char* name, bool probe) {
  StartAfresh(name);
  platform::Outcome outcome =
      platform::OpenSharedFileIfPresent(name, &g_state_file.handle, &g_state_file.missing);
  if (probe && outcome.error == 0 && g_state_file.missing) outcome = platform::ProbeCreate(name);
  if (outcome.error != 0) {
    g_state_file.missing = false;
    Fail(outcome);
  }
  g_state_file.open = true;
}

}  // namespace

bool OpenStateFile(const char* name) {
  StartAfresh(name);
  platform::Outcome outcome = platform::OpenSharedFile(name, &g_state_file.handle);
  if (outcome.error != 0) Fail(outcome);
  g_state_file.open = true;
  return g_state_file.handle.created;
}

bool OpenStateFileForDryRun(const char* name) {
  OpenPresent(name, true);
  return g_state_file.missing;
}

void OpenStateFileIfPresent(const char* name) { OpenPresent(name, false); }

void ProbeStateFileWrite() {
  if (!g_state_file.open) RunError(kBadFileNameOrNumber);
  if (g_state_file.missing) return;
  platform::Outcome outcome = platform::ProbeWrite(g_state_file.handle);
  if (outcome.error != 0) Fail(outcome);
}

void OpenStateFileForReading(const char* name) {
  StartAfresh(name);
  platform::Outcome outcome =
      platform::OpenFileForReading(name, &g_state_file.handle, &g_state_file.missing);
  if (outcome.error != 0) Fail(outcome);
  g_state_file.open = true;
}

bool RotationHasBegun() {
  if (!g_state_file.open) RunError(kBadFileNameOrNumber);
  char record[kRecordLength] = {};
  if (g_state_file.ahead_size >= kRecordLength) {
    memcpy(record, g_state_file.ahead, kRecordLength);
  } else {
    ReadBytes(0, record);
  }
  return !IsNeverWritten(record);
}

std::string NoRotationText() {
  std::string folder = platform::CurrentFolder();
  if (folder.empty()) folder = "the current folder";
  if (g_state_file.missing || g_state_file.handle.created) {
    return "no " + g_state_file.name + " in " + folder;
  }
  return g_state_file.name + " in " + folder + " holds no rotation yet";
}

void RefuseUnbegunRotation(const std::string& reason) {
  if (!RotationHasBegun()) RunError(kFileNotFound, NoRotationText() + reason);
}

void CloseStateFile() {
  if (!g_state_file.open) return;
  // Closing also lets the locks go: the file's and a code's.
  if (!g_state_file.missing) platform::CloseFile(g_state_file.handle);
  g_state_file.missing = false;
  g_state_file.open = false;
  g_state_file.locked = false;
  g_state_file.in_lock_span = false;
  g_state_file.ahead_size = 0;
  ForgetImage();
}

bool TryLockStateFile(int wait_ms) {
  if (!g_state_file.open) RunError(kBadFileNameOrNumber);
  // What the screen shows is out before any write, and while the lock is waited for.
  SendOutput();
  platform::LockState state = platform::LockState::kLocked;
  platform::Outcome outcome = platform::LockFile(g_state_file.handle, wait_ms, &state);
  if (outcome.error != 0) Fail(outcome);
  g_state_file.locked = state == platform::LockState::kLocked;
  if (state == platform::LockState::kUnsupported) TellNoLocks();
  g_state_file.in_lock_span = state != platform::LockState::kHeldElsewhere;
  return g_state_file.in_lock_span;
}

// No write is made while another program holds the lock: it may be a run that was stopped
// halfway, and would write its stale cursor back.
void LockStateFile() {
  if (TryLockStateFile(kLockWaitMs)) return;
  RunError(kPermissionDenied, g_state_file.name + ": another program holds its lock");
}

void UnlockStateFile() {
  g_state_file.in_lock_span = false;
  ForgetImage();
  if (!g_state_file.open || !g_state_file.locked) return;
  platform::UnlockFile(g_state_file.handle);
  g_state_file.locked = false;
}

void SyncStateFile(int32_t n, const RecordImage& earlier) {
  if (!g_state_file.open) RunError(kBadFileNameOrNumber);
  platform::Outcome outcome = platform::SyncFile(g_state_file.handle);
  if (outcome.error == 0) return;
  int64_t offset = RecordOffset(n);
  RecordImage written{std::string(g_state_file.record_buffer, kRecordLength),
                      std::max(earlier.file_length, offset + kRecordLength)};
  platform::Outcome back = RestoreImage(offset, earlier, written);
  if (back.error != 0) TellNotPutBack(n, back);
  Fail(outcome);
}

bool TryLockCode(int code) {
  if (!g_state_file.open) RunError(kBadFileNameOrNumber);
  platform::LockState state = platform::LockState::kLocked;
  platform::Outcome outcome =
      platform::LockCode(&g_state_file.handle, g_state_file.name.c_str(), code, &state);
  if (outcome.error != 0) Fail(outcome);
  if (state == platform::LockState::kUnsupported) TellNoLocks();
  return state != platform::LockState::kHeldElsewhere;
}

bool StateFileIsStillNamed() {
  if (!g_state_file.open) RunError(kBadFileNameOrNumber);
  bool same = false;
  platform::Outcome outcome =
      platform::IsSameFile(g_state_file.handle, g_state_file.name.c_str(), &same);
  if (outcome.error != 0) Fail(outcome);
  return same;
}

platform::Outcome SyncStateFileSystem() {
  if (!g_state_file.open) RunError(kBadFileNameOrNumber);
  return platform::SyncFileSystem(g_state_file.handle);
}

void ReadRecordsAhead() {
  auto size = static_cast<size_t>(RecordOffset(kAheadRecords + 1));
  if (g_state_file.ahead_size == size) return;
  memset(g_state_file.ahead, 0, size);
  g_state_file.ahead_size = size;
  ReadBytes(0, g_state_file.ahead, size);
}

// Under the lock a record is always read from the file, so that a read-modify-write sees what
// another program wrote since the records were read ahead.
void ReadRecord(int32_t n) {
  int64_t offset = RecordOffset(n);
  if (g_state_file.in_lock_span) {
    memcpy(g_state_file.record_buffer, ImageAt(offset).bytes.data(), kRecordLength);
  } else if (offset + kRecordLength <= static_cast<int64_t>(g_state_file.ahead_size)) {
    memcpy(g_state_file.record_buffer, g_state_file.ahead + offset, kRecordLength);
  } else {
    size_t got = ReadBytes(offset, g_state_file.record_buffer);
    memset(g_state_file.record_buffer + got, 0, kRecordLength - got);
  }
  g_record_in_use = n;
}

void UseRecord(int32_t n) { g_record_in_use = n; }

std::string RecordInUse() { return g_record_in_use == 0 ? "" : RecordName(g_record_in_use); }

// A write that stores only part of the record is put back, so that the file holds whole
// records before the run fails.
void WriteRecord(int32_t n) {
  int64_t offset = RecordOffset(n);
  RecordImage earlier = ImageAt(offset);
  size_t put = 0;
  platform::Outcome outcome = platform::WriteAt(g_state_file.handle, offset,
                                                g_state_file.record_buffer, kRecordLength, &put);
  // What the file keeps of a write is read from it: a device keeps nothing.
  ForgetImage();
  if (outcome.error != 0) Fail(outcome);
  if (put == kRecordLength &&
      offset + kRecordLength <= static_cast<int64_t>(g_state_file.ahead_size)) {
    memcpy(g_state_file.ahead + offset, g_state_file.record_buffer, kRecordLength);
  }
  if (put < kRecordLength) {
    g_state_file.ahead_size = 0;
    PutBack(offset, put, earlier);
    RunError(kDiskFull, g_state_file.name + ": only " + std::to_string(put) +
                            " of a record's 10 bytes could be written");
  }
}

RecordImage ReadRecordImage(int32_t n) {
  RecordImage image = ImageAt(RecordOffset(n));
  memcpy(g_state_file.record_buffer, image.bytes.data(), kRecordLength);
  g_record_in_use = n;
  return image;
}

platform::Outcome PutBackRecord(int32_t n, const RecordImage& earlier, const RecordImage& cleared) {
  if (!g_state_file.open || g_state_file.missing) return {kBadFileNameOrNumber, "not open"};
  platform::LockState state = platform::LockState::kLocked;
  platform::Outcome outcome = platform::LockFile(g_state_file.handle, kPutBackLockWaitMs, &state);
  if (outcome.error != 0) return outcome;
  if (state == platform::LockState::kHeldElsewhere) {
    return {kPermissionDenied, "another program holds its lock"};
  }
  outcome = PutBackIfCleared(RecordOffset(n), earlier, cleared);
  if (state == platform::LockState::kLocked) platform::UnlockFile(g_state_file.handle);
  return outcome;
}

void TellNotPutBack(int32_t n, const platform::Outcome& outcome) {
  Diagnose(RecordName(n) + "could not be put back as it was: " + outcome.reason);
}

std::string FieldA() { return std::string(FieldStart(Field::kA), kFieldLength); }

std::string FieldB() { return std::string(FieldStart(Field::kB), kFieldLength); }

void SetField(Field field, const std::string& text) {
  size_t length = text.size() < kFieldLength ? text.size() : kFieldLength;
  char* start = FieldStart(field);
  memcpy(start, text.data(), length);
  memset(start + length, ' ', kFieldLength - length);
}

void SetNumberField(Field field, float value) { SetField(field, FormatNumber(value)); }

// On purpose a five-digit day number keeps all its digits instead of being cut to four
// (doc/design.md); only the day has them, so other numbers keep the design's cut.
void SetDayNumberField(float day_number) {
  std::string text = FormatNumber(day_number);
  if (text.size() == kFieldLength + 1 && text[0] == ' ') text.erase(0, 1);
  SetField(Field::kA, text);
}

void SetNeverUsedFields() {
  SetField(Field::kA, kNeverUsedField);
  SetField(Field::kB, kNeverUsedField);
}

bool HoldsNeverUsedFields() {
  return memcmp(FieldStart(Field::kA), kNeverUsedField, kFieldLength) == 0 &&
         memcmp(FieldStart(Field::kB), kNeverUsedField, kFieldLength) == 0;
}

bool HoldsNeverWrittenRecord() { return IsNeverWritten(g_state_file.record_buffer); }

bool IsUnwrittenField(Field field) {
  const char* start = FieldStart(field);
  for (size_t i = 0; i < kFieldLength; ++i) {
    if (start[i] != '\0' && start[i] != ' ') return false;
  }
  return true;
}
