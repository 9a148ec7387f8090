#include "state/state_file.h"

#include <cstring>

#include "console/number_text.h"
#include "console/run_error.h"
#include "platform/platform.h"

const char kStateFileName[] = "Tavisel.dat";

namespace {

constexpr int kRecordLength = 10;
constexpr int kFieldLength = 5;

struct StateFile {
  bool open = false;
  int handle = -1;
  char record_buffer[kRecordLength] = {};
};

StateFile g_state_file;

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
  int error = platform::OpenSharedFile(name, &g_state_file.handle);
  if (error != 0) RunError(error);
  g_state_file.open = true;
}

void ReadRecord(int32_t n) {
  int64_t offset = RecordOffset(n);
  size_t got = 0;
  int error = platform::ReadAt(g_state_file.handle, offset, g_state_file.record_buffer,
                               kRecordLength, &got);
  if (error != 0) RunError(error);
  memset(g_state_file.record_buffer + got, 0, kRecordLength - got);
}

void WriteRecord(int32_t n) {
  int64_t offset = RecordOffset(n);
  size_t put = 0;
  int error = platform::WriteAt(g_state_file.handle, offset, g_state_file.record_buffer,
                                kRecordLength, &put);
  if (error != 0) RunError(error);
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
