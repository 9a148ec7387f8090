// The state file on the operating system in memory: what a short write leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error_number.h"
#include "state/state_file.h"
#include "testing/failure.h"
#include "testing/memory_platform.h"

namespace {

using memory_platform::Fault;
using memory_platform::FileChange;
using memory_platform::g_system;
using memory_platform::MemorySystem;
using testing_support::FailureNumberOf;

const std::string kRecordBytes = "AAAAABBBBB";

// Writes kRecordBytes as record `n` of a file of `file`'s bytes, with the faults and changes
// given, and gives the error number the write ended with.
int WriteRecordOn(const std::string& file, int32_t n, const std::vector<Fault>& faults = {},
                  const std::vector<FileChange>& changes = {}) {
  g_system = MemorySystem{};
  g_system.file = file;
  g_system.faults = faults;
  g_system.changes = changes;
  OpenStateFile();
  SetField(Field::kA, kRecordBytes.substr(0, 5));
  SetField(Field::kB, kRecordBytes.substr(5));
  int error = FailureNumberOf([n] { WriteRecord(n); });
  CloseStateFile();
  return error;
}

// The part of a record that a short write stored goes back as it was: the bytes the file held
// are written again, and what lay past the file's old end is cut off, unless the file has
// grown past the record since its length was taken.
TEST(StateFileCallsTest, ShortWriteIsPutBack) {
  const std::string kThree(30, '1');
  const std::string kGrown(120, 'x');
  struct Case {
    const char* name;
    std::string file;
    int32_t record;
    size_t put;
    bool grows;  // to kGrown after the length is taken, before the write
    std::string file_after;
  };
  const Case kCases[] = {
      {"record inside the file", kThree, 2, 4, false, kThree},
      {"record past the end", kThree, 4, 4, false, kThree},
      {"record across the end", kThree + "22222", 4, 8, false, kThree + "22222"},
      {"file grown meanwhile", kThree, 4, 4, true,
       kGrown.substr(0, 30) + "AAAA" + kGrown.substr(34)},
  };
  for (const Case& c : kCases) {
    WriteRecordOn(c.file, c.record);
    size_t write_call = memory_platform::IndexOfCall(
        "write " + std::to_string((c.record - 1) * 10) + " [" + kRecordBytes + "]");
    ASSERT_LT(write_call, g_system.calls.size()) << c.name;
    Fault short_write{write_call, memory_platform::FaultKind::kShortWrite};
    short_write.put = c.put;
    std::vector<FileChange> changes;
    if (c.grows) changes = {FileChange{write_call, kGrown}};
    EXPECT_EQ(WriteRecordOn(c.file, c.record, {short_write}, changes), kDiskFull) << c.name;
    EXPECT_EQ(g_system.file, c.file_after) << c.name;
  }
}

// Under one lock the records are read from the file once: a record read after its write gives
// the bytes written, where the file keeps what is written, and needs no read of its own.
TEST(StateFileCallsTest, RecordReadAfterItsWriteUnderTheLockIsWhatWasWritten) {
  g_system = MemorySystem{};
  g_system.file = std::string(120, ' ');
  OpenStateFile();
  LockStateFile();
  ReadRecord(3);
  SetField(Field::kA, kRecordBytes.substr(0, 5));
  SetField(Field::kB, kRecordBytes.substr(5));
  WriteRecord(3);
  SetField(Field::kA, "xxxxx");
  ReadRecord(3);
  EXPECT_EQ(FieldA() + FieldB(), kRecordBytes);
  EXPECT_EQ(memory_platform::CallsOf(memory_platform::CallKind::kRead).size(), 1u);
  UnlockStateFile();
  CloseStateFile();
}

}  // namespace
