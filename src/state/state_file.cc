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

constexpr int kFieldLength = 5;
constexpr char kNeverUsedField[] = "    0";
// Long enough for any run's few reads and writes; short enough not to hang a cron job.
constexpr int kLockWaitMs = 3000;
// A record that a failed run puts back waits as long as the stamp after a command would.
constexpr int kPutBackLockWaitMs = 30000;
constexpr size_t kImageBytes = static_cast<size_t>(kImageRecords) * kRecordLength;

// Where the run stands with the file's lock: a read-modify-write of the records is done in a
// span from a lock taken (or found missing from the file system) to its unlock.
enum class LockSpan { kNone, kLocked, kWithoutLocks };

// The one copy of the file's bytes that the run keeps: its first kImageRecords records as last
// read, zero bytes past the file's end, and its length then, as far as those records go. It is
// read whole when a lock is taken, so that a read-modify-write sees what another program wrote,
// and at the first read of a record where none was; a write keeps in step with it where the file
// keeps what is written, and drops its record otherwise, so that what a device kept is read from
// it; the close drops it all.
struct Image {
  char bytes[kImageBytes] = {};
  int64_t length = 0;
  bool read = false;
  unsigned dropped = 0;  // records it no longer holds as the file does, bit n - 1 for record n
};

// The one open state file of the run; the platform only lends the handle.
struct StateFile {
  bool open = false;
  LockSpan lock = LockSpan::kNone;
  bool no_locks_told = false;  // the file system has no locks; said once
  bool missing = false;        // opened where there is no file: reads as empty
  std::string name;
  platform::FileHandle handle;
  char record_buffer[kRecordLength] = {};
  Image image;
  // The record whose numbers the run works on, to name in their failures; 0 for none. Set by a
  // read of a record or by UseRecord, dropped at the next open.
  int32_t record_in_use = 0;
};

StateFile g_state_file;

[[noreturn]] void Fail(const platform::Outcome& outcome) {
  RunError(outcome.error, g_state_file.name + ": " + outcome.reason);
}

std::string RecordName(int32_t n) {
  return g_state_file.name + ": record " + std::to_string(n) + ": ";
}

[[noreturn]] void FailRecord(int number, int32_t n) {
  RunError(number, RecordName(n) + MessageOf(number));
}

// Where record n starts; for the put-backs, which must not fail the run, without the checks.
int64_t OffsetOf(int32_t n) { return (static_cast<int64_t>(n) - 1) * kRecordLength; }

int64_t RecordOffset(int32_t n) {
  if (!g_state_file.open) FailRecord(kBadFileNameOrNumber, n);
  if (n <= 0) FailRecord(kBadRecordNumber, n);
  return OffsetOf(n);
}

char* FieldStart(Field field) {
  return g_state_file.record_buffer + (field == Field::kA ? 0 : kFieldLength);
}

size_t ReadBytes(int64_t offset, char* data, size_t size) {
  if (g_state_file.missing) return 0;
  size_t got = 0;
  platform::Outcome outcome = platform::ReadAt(g_state_file.handle, offset, data, size, &got);
  if (outcome.error != 0) Fail(outcome);
  return got;
}

void ReadImage() {
  Image& image = g_state_file.image;
  memset(image.bytes, 0, kImageBytes);
  image.length = static_cast<int64_t>(ReadBytes(0, image.bytes, kImageBytes));
  image.read = true;
  image.dropped = 0;
}

bool InImage(int32_t n) { return n <= kImageRecords; }

unsigned RecordBit(int32_t n) { return 1u << (n - 1); }

int64_t FileLength() {
  int64_t length = 0;
  platform::Outcome outcome = platform::FileLength(g_state_file.handle, &length);
  if (outcome.error != 0) Fail(outcome);
  return length;
}

// Record n as the file holds it, and the file's length then: from the image where it holds the
// record, else read anew (a record beyond it, or one written since, which a device keeps not).
RecordImage ImageOf(int32_t n) {
  int64_t offset = RecordOffset(n);
  Image& image = g_state_file.image;
  if (InImage(n) && !image.read) ReadImage();
  RecordImage record;
  if (InImage(n) && (image.dropped & RecordBit(n)) == 0) {
    memcpy(record.record.bytes, image.bytes + offset, kRecordLength);
    record.file_length = image.length;
    return record;
  }
  record.file_length = g_state_file.missing ? 0 : FileLength();
  if (offset < record.file_length) ReadBytes(offset, record.record.bytes, kRecordLength);
  return record;
}

// After `put` bytes of the buffer went to record n: the image holds them where the file keeps
// what is written to it, and drops the record otherwise (a device keeps nothing, and a part of a
// record is put back); the file may have grown.
void KeepWritten(int32_t n, size_t put) {
  Image& image = g_state_file.image;
  if (!InImage(n)) return;
  int64_t offset = OffsetOf(n);
  if (put == kRecordLength && g_state_file.handle.keeps_data && image.read) {
    memcpy(image.bytes + offset, g_state_file.record_buffer, kRecordLength);
    image.dropped &= ~RecordBit(n);
  } else {
    image.dropped |= RecordBit(n);
  }
  image.length = std::max(image.length, offset + static_cast<int64_t>(put));
}

// After `written` bytes went to the record at `offset`: the bytes of them that the file held
// before go back as `earlier` shows them, and the part that lay past the file's earlier end is
// cut off again, unless the file has grown beyond this record since.
platform::Outcome PutBack(int64_t offset, size_t written, const RecordImage& earlier) {
  int64_t held = earlier.file_length - offset;
  size_t back = held <= 0 ? 0 : std::min(written, static_cast<size_t>(held));
  if (back > 0) {
    size_t put = 0;
    platform::Outcome outcome =
        platform::WriteAt(g_state_file.handle, offset, earlier.record.bytes, back, &put);
    if (outcome.error != 0 || put < back) return outcome;
  }
  int64_t end = offset + static_cast<int64_t>(written);
  int64_t length = 0;
  platform::Outcome outcome = platform::FileLength(g_state_file.handle, &length);
  if (outcome.error != 0 || earlier.file_length >= end || length != end) return outcome;
  return platform::CutFile(g_state_file.handle, earlier.file_length);
}

// Record n goes back as `image` shows it, whole or not at all: where only part of it is stored,
// what stood there (`now`) goes back. Gives what failed instead of failing the run, since it
// follows another failure, whose report must not be lost.
platform::Outcome RestoreImage(int32_t n, const RecordImage& image, const RecordImage& now) {
  int64_t offset = OffsetOf(n);
  g_state_file.image.dropped |= InImage(n) ? RecordBit(n) : 0;
  if (image.file_length < offset + kRecordLength) return PutBack(offset, kRecordLength, image);
  size_t put = 0;
  platform::Outcome outcome =
      platform::WriteAt(g_state_file.handle, offset, image.record.bytes, kRecordLength, &put);
  if (outcome.error != 0 || put == kRecordLength) return outcome;
  PutBack(offset, put, now);
  return {kDiskFull, "only " + std::to_string(put) + " of a record's 10 bytes could be written"};
}

// Record n as the file holds it now, and the file's length, read anew for a put-back.
platform::Outcome ReadImageAnew(int32_t n, RecordImage* record) {
  int64_t offset = OffsetOf(n);
  platform::Outcome outcome = platform::FileLength(g_state_file.handle, &record->file_length);
  size_t got = 0;
  if (outcome.error == 0 && offset < record->file_length) {
    outcome =
        platform::ReadAt(g_state_file.handle, offset, record->record.bytes, kRecordLength, &got);
  }
  return outcome;
}

// Only a record that still stands as this run cleared it, in the file so named, is this run's
// to put back; one that another program changed since is left as it is.
platform::Outcome PutBackIfCleared(int32_t n, const RecordImage& earlier,
                                   const RecordImage& cleared) {
  bool same = false;
  platform::Outcome outcome =
      platform::IsSameFile(g_state_file.handle, g_state_file.name.c_str(), &same);
  if (outcome.error != 0 || !same) return outcome;
  RecordImage now;
  outcome = ReadImageAnew(n, &now);
  if (outcome.error != 0 || !SameRecord(now.record, cleared.record) ||
      now.file_length < std::min(cleared.file_length, static_cast<int64_t>(kImageBytes))) {
    return outcome;
  }
  return RestoreImage(n, earlier, now);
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
  return !IsNeverWritten(ImageOf(kControlRecord).record.bytes);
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
  g_state_file.lock = LockSpan::kNone;
  g_state_file.image = Image{};
}

void LeaveStateFileToTheEnd() { g_state_file = StateFile{}; }

bool TryLockStateFile(int wait_ms) {
  if (!g_state_file.open) RunError(kBadFileNameOrNumber);
  platform::LockState state = platform::LockState::kLocked;
  platform::Outcome outcome = platform::LockFile(g_state_file.handle, wait_ms, &state);
  if (outcome.error != 0) Fail(outcome);
  if (state == platform::LockState::kHeldElsewhere) return false;
  if (state == platform::LockState::kUnsupported) TellNoLocks();
  g_state_file.lock =
      state == platform::LockState::kLocked ? LockSpan::kLocked : LockSpan::kWithoutLocks;
  ReadImage();
  return true;
}

// No write is made while another program holds the lock: it may be a run that was stopped
// halfway, and would write its stale cursor back.
void LockStateFile() {
  if (TryLockStateFile(kLockWaitMs)) return;
  RunError(kPermissionDenied, g_state_file.name + ": another program holds its lock");
}

void UnlockStateFile() {
  if (g_state_file.open && g_state_file.lock == LockSpan::kLocked) {
    platform::UnlockFile(g_state_file.handle);
  }
  g_state_file.lock = LockSpan::kNone;
}

void SyncStateFile(int32_t n, const RecordImage& earlier) {
  if (!g_state_file.open) RunError(kBadFileNameOrNumber);
  platform::Outcome outcome = platform::SyncFile(g_state_file.handle);
  if (outcome.error == 0) return;
  int64_t offset = RecordOffset(n);
  RecordImage written{BufferedRecord(), std::max(earlier.file_length, offset + kRecordLength)};
  platform::Outcome back = RestoreImage(n, earlier, written);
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

void ReadRecord(int32_t n) {
  RecordImage record = ImageOf(n);
  memcpy(g_state_file.record_buffer, record.record.bytes, kRecordLength);
  g_state_file.record_in_use = n;
}

void UseRecord(int32_t n) { g_state_file.record_in_use = n; }

std::string RecordInUse() {
  return g_state_file.record_in_use == 0 ? "" : RecordName(g_state_file.record_in_use);
}

// A write that stores only part of the record is put back, so that the file holds whole
// records before the run fails.
void WriteRecord(int32_t n) {
  RecordImage earlier = ImageOf(n);
  int64_t offset = RecordOffset(n);
  size_t put = 0;
  platform::Outcome outcome = platform::WriteAt(g_state_file.handle, offset,
                                                g_state_file.record_buffer, kRecordLength, &put);
  KeepWritten(n, put);
  if (outcome.error != 0) Fail(outcome);
  if (put < kRecordLength) {
    PutBack(offset, put, earlier);
    RunError(kDiskFull, g_state_file.name + ": only " + std::to_string(put) +
                            " of a record's 10 bytes could be written");
  }
}

RecordImage ReadRecordImage(int32_t n) {
  RecordImage record = ImageOf(n);
  memcpy(g_state_file.record_buffer, record.record.bytes, kRecordLength);
  g_state_file.record_in_use = n;
  return record;
}

platform::Outcome PutBackRecord(int32_t n, const RecordImage& earlier, const RecordImage& cleared) {
  if (!g_state_file.open || g_state_file.missing || n <= 0) {
    return {kBadFileNameOrNumber, "not open"};
  }
  platform::LockState state = platform::LockState::kLocked;
  platform::Outcome outcome = platform::LockFile(g_state_file.handle, kPutBackLockWaitMs, &state);
  if (outcome.error != 0) return outcome;
  if (state == platform::LockState::kHeldElsewhere) {
    return {kPermissionDenied, "another program holds its lock"};
  }
  outcome = PutBackIfCleared(n, earlier, cleared);
  if (state == platform::LockState::kLocked) platform::UnlockFile(g_state_file.handle);
  return outcome;
}

void TellNotPutBack(int32_t n, const platform::Outcome& outcome) {
  Diagnose(RecordName(n) + "could not be put back as it was: " + outcome.reason);
}

Record BufferedRecord() {
  Record record;
  memcpy(record.bytes, g_state_file.record_buffer, kRecordLength);
  return record;
}

void SetBufferedRecord(const Record& record) {
  memcpy(g_state_file.record_buffer, record.bytes, kRecordLength);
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
