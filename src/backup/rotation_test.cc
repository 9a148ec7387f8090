#include "backup/rotation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "state/state_file.h"
#include "testing/binary.h"
#include "testing/failure.h"

namespace {

using testing_support::ControlRecord;
using testing_support::FailureNumberOf;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The table as its design describes it: on the cycle 1 2 3 4 5 6 7 0 9 8, block k repeats
// members k to k+3 in each of its four groups, which end with members k+4, k+5, k+6 and k+9.
std::string TableFromItsDesign() {
  const char cycle[] = "1234567098";
  std::string table;
  for (int k = 0; k < 10; ++k) {
    // Block 0 gives 12345 12346 12347 12348; the modulo lets block 9 run over the cycle's end,
    // from 8 on to 1 2 3.
    for (int end : {4, 5, 6, 9}) {
      for (int m = 0; m < 4; ++m) table += cycle[(k + m) % 10];
      table += cycle[(k + end) % 10];
    }
  }
  return table;
}

TEST(RotationTest, TableFollowsItsDesign) {
  EXPECT_EQ(std::string(kRotationTable), TableFromItsDesign());
}

TEST(RotationTest, EveryCodeComesBackWithinFourToFiftyFiveRuns) {
  const std::string table = kRotationTable;
  ASSERT_EQ(table.size(), 200u);
  std::map<char, int> count;
  int shortest = 200;
  int longest = 0;
  for (int i = 0; i < 200; ++i) {
    ++count[table[i]];
    // The search wraps past the table's end and stops at gap 200 at the latest, where an entry
    // meets itself.
    int gap = 1;
    while (table[(i + gap) % 200] != table[i]) ++gap;
    shortest = std::min(shortest, gap);
    longest = std::max(longest, gap);
  }
  for (char code = '0'; code <= '9'; ++code) EXPECT_EQ(count[code], 20) << code;
  EXPECT_EQ(shortest, 4);
  EXPECT_EQ(longest, 55);
}

struct CursorCase {
  std::string stored;
  char code;
  std::string control_record;
};

TEST(RotationTest, StoredCursorGivesTheNextCode) {
  const CursorCase cases[] = {
      {"", '1', ControlRecord(" 1   ")},
      {ControlRecord(" 199 "), '9', ControlRecord(" 200 ")},
      {ControlRecord(" 200 "), '1', ControlRecord(" 1   ")},
      {ControlRecord(" 250 "), '1', ControlRecord(" 1   ")},
      {ControlRecord("199.5"), '1', ControlRecord(" 1   ")},
      {ControlRecord(" 36.6"), kRotationTable[37], ControlRecord(" 37.6")},
      {"xxxxx-0.4 ", '1', ControlRecord(" .6  ")},
      {ControlRecord(" ABC "), '1', ControlRecord(" 1   ")},
  };
  for (const CursorCase& c : cases) {
    TempDir dir;
    std::string path = dir.File("Tavisel.dat");
    WriteFile(path, c.stored);
    OpenStateFile(path.c_str());
    EXPECT_EQ(AdvanceRotation().code, c.code) << c.stored;
    CloseStateFile();
    EXPECT_EQ(ReadFile(path), c.control_record) << c.stored;
  }
}

TEST(RotationTest, CursorBelowTheTableFailsAfterItWasAdvanced) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  WriteFile(path, ControlRecord("-1   "));
  OpenStateFile(path.c_str());
  EXPECT_EQ(FailureNumberOf([] { AdvanceRotation(); }), 5);
  CloseStateFile();
  EXPECT_EQ(ReadFile(path), ControlRecord(" 0   "));
}

TEST(RotationTest, CursorThatCannotBeReadFailsBeforeAnyWrite) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  WriteFile(path, ControlRecord("1E39 "));
  OpenStateFile(path.c_str());
  EXPECT_EQ(FailureNumberOf([] { AdvanceRotation(); }), 6);
  CloseStateFile();
  EXPECT_EQ(ReadFile(path), ControlRecord("1E39 "));
}

// The cursor's text is cut to five bytes, like any number but a day: 100.5 is stored as " 100."
// and read back as 100, so the next runs take positions 101 and 102.
TEST(RotationTest, FractionalCursorIsCutLikeAnyNumber) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  WriteFile(path, ControlRecord(" 99.5"));
  OpenStateFile(path.c_str());
  std::string codes;
  for (int run = 0; run < 3; ++run) codes += AdvanceRotation().code;
  CloseStateFile();
  EXPECT_EQ(codes, "467");
  EXPECT_EQ(ReadFile(path), ControlRecord(" 102 "));
}

// The position of a move is the one its code came from, though the cursor stored beside it is
// cut: 101.5 rounds to 102 (a half goes to the even neighbour) and is stored as " 101.".
TEST(RotationTest, PositionIsTheOneTheCodeCameFrom) {
  const struct {
    std::string stored;
    int position;
    std::string control_record;
  } cases[] = {
      {ControlRecord(" 5   "), 6, ControlRecord(" 6   ")},
      {ControlRecord("100.5"), 102, ControlRecord(" 101.")},
      {ControlRecord(" 99.5"), 100, ControlRecord(" 100.")},
      {ControlRecord(" 200 "), 1, ControlRecord(" 1   ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TempDir dir;
    std::string path = dir.File("Tavisel.dat");
    WriteFile(path, c.stored);
    OpenStateFile(path.c_str());
    Turn next = NextTurn();
    Turn turn = AdvanceRotation();
    CloseStateFile();
    EXPECT_EQ(turn.position, c.position);
    EXPECT_EQ(turn.code, kRotationTable[c.position - 1]);
    EXPECT_EQ(next.position, turn.position);
    EXPECT_EQ(next.code, turn.code);
    EXPECT_EQ(ReadFile(path), c.control_record);
  }
}

TEST(RotationTest, TwoHundredRunsWalkTheTableAndStartAgain) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  OpenStateFile(path.c_str());
  std::string codes;
  for (int run = 0; run < 201; ++run) codes += AdvanceRotation().code;
  CloseStateFile();
  EXPECT_EQ(codes, std::string(kRotationTable) + "1");
}

}  // namespace
