#include "state/state_file.h"

#include <cstring>
#include <string>

#include "console/number_text.h"
#include "console/run_error.h"
#include "platform/platform.h"

const char kStateFileName[] = "Tavisel.dat";

namespace {

constexpr int kRecordLength = 10;
constexpr int kFieldLength = 5;

// The one open state file of the run; the platform only lends the handle.
struct StateFile {
  bool open = false;
  std::string name;
  platform::FileHandle handle;
  char record_buffer[kRecordLength] = {};
};

StateFile g_state_file;

[[noreturn]] void Fail(const platform::Outcome& outcome) {
  RunError(outcome.error, g_state_file.name + ": " + outcome.reason);
}

int64_t RecordOffset(int32_t n) {
  if (!g_state_file.open) RunError(kBadFileNameOrNumber);
  if (n <= 0) RunError(kBadRecordNumber);
  return (static_cast<int64_t>(n) - 1) * kRecordLength;
}

char* FieldStart(Field field) {
  return g_state_file.record_buffer + (field == Field::kA ? 0 : kFieldLength);
}

}  // namespace

void OpenStateFile(const char* name) {
  g_state_file.name = name;
  platform::Outcome outcome = platform::OpenSharedFile(name, &g_state_file.handle);
  if (outcome.error != 0) Fail(outcome);
  g_state_file.open = true;
}

void ReadRecord(int32_t n) {
  int64_t offset = RecordOffset(n);
  size_t got = 0;
  platform::Outcome outcome = platform::ReadAt(g_state_file.handle, offset,
                                               g_state_file.record_buffer, kRecordLength, &got);
  if (outcome.error != 0) Fail(outcome);
  memset(g_state_file.record_buffer + got, 0, kRecordLength - got);
}

void WriteRecord(int32_t n) {
  int64_t offset = RecordOffset(n);
  size_t put = 0;
  platform::Outcome outcome = platform::WriteAt(g_state_file.handle, offset,
                                                g_state_file.record_buffer, kRecordLength, &put);
  if (outcome.error != 0) Fail(outcome);
  if (put < kRecordLength) RunError(kDiskFull);
}

std::string FieldA() { return std::string(FieldStart(Field::kA), kFieldLength); }

std::string FieldB() { return std::string(FieldStart(Field::kB), kFieldLength); }

void SetField(Field field, const std::string& text) {
  size_t length = text.size() < kFieldLength ? text.size() : kFieldLength;
  char* start = FieldStart(field);
  memcpy(start, text.data(), length);
  memset(start + length, ' ', kFieldLength - length);
}

// On purpose a five-digit day number keeps all its digits instead of being cut to four (README,
// "Platform notes").
void SetNumberField(Field field, float value) {
  std::string text = FormatNumber(value);
  if (text.size() == kFieldLength + 1 && text[0] == ' ') text.erase(0, 1);
  SetField(field, text);
}

void CloseStateFile() {
  if (!g_state_file.open) return;
  platform::CloseFile(g_state_file.handle);
  g_state_file.open = false;
}
