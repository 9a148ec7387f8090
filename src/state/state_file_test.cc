/*
 * Checks the state file's record operations against real files in temporary folders. A typical
 * test lays down bytes, opens the file, moves records through the one shared buffer and compares
 * either the buffer or the file's final bytes. The open file and the buffer outlive a test, so a
 * test that opens the file in this process closes it before ending. Failures are compared by error
 * number.
 */
#include "state/state_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "testing/binary.h"
#include "testing/failure.h"
#include "testing/process.h"

namespace {

using testing_support::ControlRecord;
using testing_support::FailureNumberOf;
using testing_support::kZeros;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string Buffer() { return FieldA() + FieldB(); }

// Permission tests must hold when the suite runs as root, so they drop to "nobody".
void BecomeUnprivileged() {
  // Status 99 differs from the expected 75, so a failed drop of privileges can't pass for the
  // refused write.
  if (!testing_support::GiveUpRoot(testing_support::kNobody)) std::_Exit(99);
}

TEST(StateFileTest, CreatesAMissingFileEmpty) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  OpenStateFile(path.c_str());
  CloseStateFile();
  std::error_code error;
  // With an error code given, a file that was not created is reported below instead of throwing.
  std::uintmax_t size = std::filesystem::file_size(path, error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(size, 0u);
}

TEST(StateFileTest, ReadsShortAndMissingRecordsAsZeroBytes) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  WriteFile(path, "0123456789abcdefghijABCDE");
  OpenStateFile(path.c_str());
  // Record 3 covers bytes 20 to 29 but the file ends at 25, so field B has nothing to read.
  ReadRecord(3);
  EXPECT_EQ(Buffer(), std::string("ABCDE") + std::string(5, '\0'));
  ReadRecord(4);
  EXPECT_EQ(Buffer(), kZeros);
  // Going back to a full record shows that no zero bytes linger from the reads before.
  ReadRecord(2);
  EXPECT_EQ(Buffer(), "abcdefghij");
  CloseStateFile();
}

TEST(StateFileTest, WritingBeyondTheEndLeavesAHole) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  WriteFile(path, std::string(20, 'x'));
  OpenStateFile(path.c_str());
  ReadRecord(1);
  SetField(Field::kA, " 7613");
  SetField(Field::kB, " 615");
  // Record 4 starts at byte 30 of a 20-byte file, so bytes 20 to 29, record 3, come out as zeros.
  WriteRecord(4);
  // Written without setting the fields again: the first write must leave the buffer as it was.
  WriteRecord(5);
  CloseStateFile();
  EXPECT_EQ(ReadFile(path), std::string(20, 'x') + kZeros + " 7613 615 " + " 7613 615 ");
}

TEST(StateFileTest, SetFieldCutsAndPads) {
  struct {
    const char* text;
    const char* field;
  } cases[] = {{"v1.1", "v1.1 "}, {" 59", " 59  "}, {"", "     "}, {"ABCDEFG", "ABCDE"}};
  TempDir dir;
  OpenStateFile(dir.File("Tavisel.dat").c_str());
  ReadRecord(1);
  for (const auto& c : cases) {
    SetField(Field::kA, c.text);
    SetField(Field::kB, "keep");
    EXPECT_EQ(FieldA(), c.field);
    EXPECT_EQ(FieldB(), "keep ");
  }
  CloseStateFile();
}

// Only a day number keeps a fifth digit in place of its sign blank; any other number's text is
// cut to five bytes, so that a hand-edited position of 100.5 is read back as 100.
TEST(StateFileTest, DayNumbersKeepFiveDigitsAndOtherNumbersAreCut) {
  // 10000 has a six-byte text, " 10000": as a day number it drops the blank, otherwise its last
  // digit. -10000 has no blank to drop, so both fields cut it to "-1000".
  struct {
    float value;
    const char* day_field;
    const char* number_field;
  } cases[] = {
      {17, " 17  ", " 17  "},     {59, " 59  ", " 59  "},     {1440, " 1440", " 1440"},
      {-26, "-26  ", "-26  "},    {0, " 0   ", " 0   "},      {10000, "10000", " 1000"},
      {20080, "20080", " 2008"},  {36525, "36525", " 3652"},  {37.6f, " 37.6", " 37.6"},
      {100.5f, "100.5", " 100."}, {-10000, "-1000", "-1000"},
  };
  TempDir dir;
  OpenStateFile(dir.File("Tavisel.dat").c_str());
  ReadRecord(1);
  for (const auto& c : cases) {
    SetDayNumberField(c.value);
    SetNumberField(Field::kB, c.value);
    EXPECT_EQ(FieldA(), c.day_field) << c.value;
    EXPECT_EQ(FieldB(), c.number_field) << c.value;
  }
  CloseStateFile();
}

TEST(StateFileTest, RecordNumberZeroOrNegativeFails) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  OpenStateFile(path.c_str());
  EXPECT_EQ(FailureNumberOf([] { ReadRecord(0); }), 63);
  EXPECT_EQ(FailureNumberOf([] { WriteRecord(-1); }), 63);
  CloseStateFile();
}

TEST(StateFileTest, RecordOperationOnAClosedFileFails) {
  // Relies on earlier tests having closed their file.
  EXPECT_EQ(FailureNumberOf([] { ReadRecord(1); }), 52);
}

TEST(StateFileTest, ReadOnlyFileOpensReadsAndFailsAtTheFirstWrite) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  WriteFile(path, ControlRecord(" 17  "));
  ASSERT_NO_THROW(std::filesystem::permissions(path, std::filesystem::perms(0444)));
  // A temporary folder starts out open to its owner only; the unprivileged child must be able to
  // enter it.
  ASSERT_NO_THROW(std::filesystem::permissions(dir.path, std::filesystem::perms(0755)));
  // In a child of its own, since it gives up root for good.
  auto read_then_write = [&] {
    BecomeUnprivileged();
    OpenStateFile(path.c_str());
    ReadRecord(1);
    if (FieldB() != " 17  ") std::_Exit(98);
    WriteRecord(1);
  };
  // The child's exit status carries the error number: the open and the read must succeed, and only
  // the write fail with 75.
  EXPECT_EXIT(std::_Exit(FailureNumberOf(read_then_write)), ::testing::ExitedWithCode(75), "");
  EXPECT_EQ(ReadFile(path), ControlRecord(" 17  "));
}

TEST(StateFileTest, MissingFolderFails) {
  EXPECT_EQ(FailureNumberOf([] { OpenStateFile("/nonexistent-tavisel-folder/Tavisel.dat"); }), 76);
}

TEST(StateFileTest, FullDiskAtAWriteFails) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  // Every write to /dev/full fails for lack of space, while reads from it give zero bytes.
  ASSERT_NO_THROW(std::filesystem::create_symlink("/dev/full", path));
  OpenStateFile(path.c_str());
  ReadRecord(1);
  EXPECT_EQ(FailureNumberOf([] { WriteRecord(1); }), 61);
  CloseStateFile();
}

}  // namespace
