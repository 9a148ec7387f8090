#include "console/console_writer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/binary.h"
#include "testing/process.h"

namespace {

enum Op { kWrite, kWriteNumber, kWriteToZone, kWriteLine };

// The number comes last with a default, so that text items can leave it out; a number item gives
// an empty text to reach it.
struct Item {
  Op op;
  std::string text;
  float number = 0;
};

struct WriterCase {
  const char* name;
  ConsoleMode mode;
  std::vector<Item> items;
  std::string expected;
  int column;
  int width = 80;
  int beyond_bmp_columns = 1;
};

// GoogleTest finds this by the type's namespace and uses it to describe a parameter, so a failure
// shows the case's name instead of a dump of the struct.
void PrintTo(const WriterCase& c, std::ostream* out) { *out << c.name; }

// Runs the items with standard output sent to a file and gives what reached the file.
std::string Capture(ConsoleMode mode, const std::vector<Item>& items, int width = 80,
                    int beyond_bmp_columns = 1) {
  testing_support::TempDir dir;
  std::string path = dir.File("out");
  {
    testing_support::OutputToFile output(path);
    StartConsole(mode, width, beyond_bmp_columns);
    for (const Item& item : items) {
      if (item.op == kWrite) Write(item.text);
      if (item.op == kWriteNumber) Write(item.number);
      if (item.op == kWriteToZone) WriteToZone(item.text);
      if (item.op == kWriteLine) WriteLine(item.text);
    }
  }
  return testing_support::ReadFile(path);
}

// Items written after others, and the bytes they give where the others left the column.
struct Probe {
  std::vector<Item> items;
  std::string bytes;
};

// The column shows in where the next items go. Short of the line's end, blanks up to it fit and
// one byte more starts a new line. At the end, a byte starts a new line and an empty line ends
// once; past it, an empty line ends twice, wherever the column stands.
std::vector<Probe> ProbesOf(int column, int width) {
  if (column < width) {
    std::string rest(static_cast<size_t>(width - column), '.');
    return {{{{kWrite, rest}, {kWrite, "."}}, rest + "\r\n."}};
  }
  if (column > width) return {{{{kWriteLine, ""}}, "\r\n\r\n"}};
  return {{{{kWrite, "."}}, "\r\n."}, {{{kWriteLine, ""}}, "\r\n"}};
}

// The items give `expected`, and leave the column at `column`, as the items after them show.
void ExpectWritten(ConsoleMode mode, const std::vector<Item>& items, const std::string& expected,
                   int column, int width = 80, int beyond_bmp_columns = 1) {
  EXPECT_EQ(Capture(mode, items, width, beyond_bmp_columns), expected);
  for (const Probe& probe : ProbesOf(column, width)) {
    std::vector<Item> probed = items;
    probed.insert(probed.end(), probe.items.begin(), probe.items.end());
    EXPECT_EQ(Capture(mode, probed, width, beyond_bmp_columns), expected + probe.bytes)
        << "at column " << column;
  }
}

// These strings must stand above the case tables, which copy them during initialization: within
// one source file that runs from top to bottom. On a line of 80, k76 leaves four columns, and k100
// is longer than the line.
const std::string k14(14, ' ');
const std::string k76(76, 'x');
const std::string k100(100, 'y');
const std::string k70(70, 'z');

// A zone move needs its pad and one whole zone more to fit. At column 55 the pad is 1, and 1 + 14
// is within the 25 columns left; at 56 the pad is 14, and 28 exceeds the 24 left, so the line
// ends, but at width 84 exactly 28 are left. In a stream, a tab at column 7 counts up to 16, not
// 8, so the zone pad after it is 12. After k100 the room is negative, so even an empty item starts
// a new line.
const WriterCase kCases[] = {
    {"ZoneFromColumnZero", ConsoleMode::kStream, {{kWriteToZone, ""}}, k14, 14},
    {"LineFeedThenZone",
     ConsoleMode::kStream,
     {{kWrite, "ab"}, {kWrite, "\n"}, {kWriteToZone, ""}},
     "ab\r\n" + k14,
     14},
    {"EmptyLine", ConsoleMode::kStream, {{kWriteLine, ""}}, "\r\n", 0},
    {"Numbers",
     ConsoleMode::kStream,
     {{kWriteNumber, "", 3},
      {kWriteNumber, "", 7305},
      {kWriteNumber, "", -26},
      {kWriteNumber, "", 0}},
     " 3  7305 -26  0 ",
     16},
    {"NumberThatDoesNotFitStartsANewLine",
     ConsoleMode::kStream,
     {{kWrite, k76}, {kWriteNumber, "", 7305}},
     k76 + "\r\n 7305 ",
     6},
    {"ExactRoomFits", ConsoleMode::kStream, {{kWrite, k76}, {kWrite, "abcd"}}, k76 + "abcd", 80},
    {"OneByteMoreBreaks",
     ConsoleMode::kStream,
     {{kWrite, k76}, {kWrite, "abcde"}},
     k76 + "\r\nabcde",
     5},
    {"LongItemAtColumnZeroIsNotCut", ConsoleMode::kStream, {{kWrite, k100}}, k100, 100},
    {"CommandEchoBreaksAfterTheQuote",
     ConsoleMode::kStream,
     {{kWrite, "Command is "}, {kWrite, "\""}, {kWrite, k70}, {kWriteLine, "\""}},
     "Command is \"\r\n" + k70 + "\"\r\n",
     0},
    {"StreamPastTheWidthBreaksEvenForEmptyText",
     ConsoleMode::kStream,
     {{kWrite, k100}, {kWrite, ""}},
     k100 + "\r\n",
     0},
    {"ScreenWrapsAtTheWidth",
     ConsoleMode::kScreen,
     {{kWrite, k100}, {kWrite, "q"}},
     std::string(80, 'y') + "\r\n" + std::string(20, 'y') + "q",
     21},
    {"ScreenLineOfExactWidthEndsOnce",
     ConsoleMode::kScreen,
     {{kWriteLine, std::string(80, 'w')}},
     std::string(80, 'w') + "\r\n",
     0},
    {"ZoneAtColumn55WritesOneBlank",
     ConsoleMode::kStream,
     {{kWrite, std::string(55, 'a')}, {kWriteToZone, ""}},
     std::string(55, 'a') + " ",
     56},
    {"ZoneAtColumn56EndsTheLine",
     ConsoleMode::kStream,
     {{kWrite, std::string(56, 'a')}, {kWriteToZone, ""}},
     std::string(56, 'a') + "\r\n",
     0},
    {"ZoneThatLeavesExactlyOneZoneIsTaken",
     ConsoleMode::kStream,
     {{kWrite, std::string(56, 'a')}, {kWriteToZone, ""}},
     std::string(56, 'a') + k14,
     70,
     84},
    {"StreamCarriageReturnInsideAnItem", ConsoleMode::kStream, {{kWrite, "a\rb"}}, "a\r\nb", 1},
    {"StreamTabColumns",
     ConsoleMode::kStream,
     {{kWrite, "abcdefg\t"}, {kWriteToZone, ""}},
     "abcdefg\t" + std::string(12, ' '),
     28},
    {"ScreenTabWritesBlanks", ConsoleMode::kScreen, {{kWrite, "ab\tc"}}, "ab      c", 9},
    {"ScreenBackspaceBlanksTheCell", ConsoleMode::kScreen, {{kWrite, "ab\b"}}, "ab\b \b", 1},
    {"ScreenBackspaceAtColumnZero", ConsoleMode::kScreen, {{kWrite, "\b"}}, "", 0},
    {"ScreenFormFeedClears", ConsoleMode::kScreen, {{kWrite, "ab\fc"}}, "ab\x1b[H\x1b[2Jc", 1},
    {"ScreenCursorRight", ConsoleMode::kScreen, {{kWrite, "a\034b"}}, "a\x1b[Cb", 3},
    {"ScreenCursorRightAtTheLastColumnGoesToTheNextLine",
     ConsoleMode::kScreen,
     {{kWrite, std::string(79, 'x') + "\034z"}},
     std::string(79, 'x') + "\r\nz",
     1},
    {"ScreenCursorRightAfterTheLastColumnWrapsFirst",
     ConsoleMode::kScreen,
     {{kWrite, std::string(80, 'x') + "\034z"}},
     std::string(80, 'x') + "\r\n\x1b[Cz",
     2},
    {"ScreenBellKeepsTheColumn", ConsoleMode::kScreen, {{kWrite, "a\a"}}, "a\a", 1},
    {"ScreenShowsOtherControlBytesAsStandIns",
     ConsoleMode::kScreen,
     {{kWrite, std::string("a\x1b[2Jb\x7f\x01", 8)}, {kWrite, std::string(1, '\0')}},
     "a^[[2Jb^?^A^@",
     13},
    {"ScreenStandInsCountTheirColumnsInTheFitRule",
     ConsoleMode::kScreen,
     {{kWrite, k76}, {kWrite, "ab\x1b"}, {kWrite, "c\x1b"}},
     k76 + "ab^[\r\nc^[",
     3},
    {"StreamKeepsTheBytesAsTheyAre",
     ConsoleMode::kStream,
     {{kWrite, "a\x1b[2Jb\x7f"}},
     "a\x1b[2Jb\x7f",
     7},
};

// The fixture is empty: it only carries the parameter type, so that several tables can share one
// test body.
class WriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterTest, WritesTheExpectedBytes) {
  const WriterCase& c = GetParam();
  ExpectWritten(c.mode, c.items, c.expected, c.column, c.width, c.beyond_bmp_columns);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file on Windows gets the text in the console's code page, not these bytes: there the wrap
// of a character is checked on the console (console_windows_test.cc).
#ifndef _WIN32
const WriterCase kUtf8Cases[] = {
    {"ScreenWrapKeepsAUtf8SequenceWhole",
     ConsoleMode::kScreen,
     {{kWrite, std::string(79, 'x') + "\xC3\xA9\xC3\xA9"}},
     std::string(79, 'x') + "\xC3\xA9\r\n\xC3\xA9",
     1},
    {"Utf8SequencesCountOneColumnInTheFitRule",
     ConsoleMode::kStream,
     {{kWrite, k76}, {kWrite, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}, {kWriteLine, ""}},
     k76 + "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n",
     0},
    // A screen that gives a character beyond the Basic Multilingual Plane two columns wraps
    // before one that would start in its last column, and counts it twice in the fit rule.
    {"ScreenWrapKeepsACharacterOfTwoColumnsWhole",
     ConsoleMode::kScreen,
     {{kWrite, std::string(79, 'x') + "\xF0\x9D\x90\x80y"}},
     std::string(79, 'x') + "\r\n\xF0\x9D\x90\x80y",
     3,
     80,
     2},
    {"CharacterOfTwoColumnsInTheLastTwoFits",
     ConsoleMode::kScreen,
     {{kWrite, std::string(78, 'x') + "\xF0\x9D\x90\x80"}, {kWrite, "y"}},
     std::string(78, 'x') + "\xF0\x9D\x90\x80\r\ny",
     1,
     80,
     2},
    {"CharacterOfTwoColumnsCountsTwiceInTheFitRule",
     ConsoleMode::kScreen,
     {{kWrite, k76}, {kWrite, "abc\xF0\x9F\x98\x80"}},
     k76 + "\r\nabc\xF0\x9F\x98\x80",
     5,
     80,
     2},
    {"CharacterOfOneColumnInTheLastColumnFits",
     ConsoleMode::kScreen,
     {{kWrite, std::string(79, 'x') + "\xF0\x9D\x90\x80"}},
     std::string(79, 'x') + "\xF0\x9D\x90\x80",
     80},
    // Lone continuation bytes, an overlong form, a surrogate and a value past U+10FFFF.
    {"BytesThatAreNoUtf8KeepTheByteRules",
     ConsoleMode::kScreen,
     {{kWrite, std::string(76, 'x') + "\xA9\xA9\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80"}},
     std::string(76, 'x') + "\xA9\xA9\xC0\xAF\r\n\xED\xA0\x80\xF4\x90\x80\x80",
     7},
};

// The second case has ten bytes but four characters, which just fill the room after k76; counted
// by bytes it would start a new line. In the last case, four stray bytes fill columns 77 to 80 and
// the other seven wrap one by one.
INSTANTIATE_TEST_SUITE_P(Utf8, WriterTest, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(ConsoleWriterTest, TabOnALineNarrowerThanATabStopEndsAtTheLineEnd) {
  ExpectWritten(ConsoleMode::kScreen, {{kWrite, "ab\tc"}}, "ab   \r\nc", 1, 5);
}

// On a width that is no multiple of 8, a tab near the line's end wraps as any blank does and
// goes on to the tab stop of the next line.
TEST(ConsoleWriterTest, TabAtTheLineEndGoesOnToTheNextLinesStop) {
  ExpectWritten(ConsoleMode::kScreen, {{kWrite, std::string(80, 'x')}, {kWrite, "\tz"}},
                std::string(80, 'x') + "   \r\n" + std::string(8, ' ') + "z", 9, 83);
}

// Any byte that is no printable ASCII, at any place in items of every length up to 17, is
// handled as a control or a stand-in: none slips out as it stands.
TEST(ConsoleWriterTest, EveryOtherByteIsFoundWhereverItStands) {
  struct ByteCase {
    char byte;
    ConsoleMode mode;
    std::string shown;
    int columns;
  };
  const ByteCase kBytes[] = {
      {'\n', ConsoleMode::kStream, "\r\n", -1}, {'\x1a', ConsoleMode::kScreen, "^Z", 2},
      {'\x01', ConsoleMode::kScreen, "^A", 2},  {'\x7f', ConsoleMode::kScreen, "^?", 2},
      {'\x00', ConsoleMode::kScreen, "^@", 2},  {'\r', ConsoleMode::kScreen, "\r\n", -1},
  };
  for (const ByteCase& c : kBytes) {
    for (size_t size = 1; size <= 17; ++size) {
      for (size_t at = 0; at < size; ++at) {
        std::string item(size, 'a');
        item[at] = c.byte;
        std::string expected = item.substr(0, at) + c.shown + item.substr(at + 1);
        SCOPED_TRACE(std::to_string(size) + " " + std::to_string(at));
        int after = static_cast<int>(size - at - 1);
        ExpectWritten(c.mode, {{kWrite, item}}, expected,
                      c.columns < 0 ? after : static_cast<int>(size) - 1 + c.columns);
      }
    }
  }
}

}  // namespace
