/*
 * Checks with tables of cases how the platform's argument text becomes a command text, when that
 * text asks for the history report, and which words make no command.
 */
#include "driver/argument_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only spaces are dropped in front, so a leading tab stays. The NUL row gives its length, 8,
// because a plain literal would end at the NUL and leave nothing to cut.
TEST(ArgumentTextTest, DropsLeadingBlanksAndCutsAtACarriageReturnOrNul) {
  struct {
    std::string given;
    std::string command_text;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"cp -a docs /mnt/set-@", "cp -a docs /mnt/set-@"},
      {"  /history  ", "/history  "},
      {"\t/HISTORY", "\t/HISTORY"},
      {"echo a\rb", "echo a"},
      {std::string("echo a\0b", 8), "echo a"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormCommandText(c.given), c.command_text) << c.given;
}

// The name fills indexes 0 to 7; in "/HISTORY >f" the '>' at index 9 is no blank, so the answer is
// false.
TEST(ArgumentTextTest, HistoryInAnyCaseFollowedOnlyByBlanks) {
  struct {
    const char* text;
    bool history;
  } cases[] = {
      {"/HISTORY", true},     {"/history", true},    {"/HiStOrY", true},   {"/HISTORY ", true},
      {"/history \t ", true}, {"/HISTOR", false},    {"/HISTORYX", false}, {"/HISTORY x", false},
      {"/HISTORY >f", false}, {"\t/HISTORY", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsHistoryCommand(c.text), c.history) << c.text;
}

TEST(ArgumentTextTest, WordsOfBlanksOnlyMakeNoCommand) {
  struct {
    std::vector<std::string> words;
    bool blank;
  } cases[] = {
      {{}, true}, {{" ", "  "}, true}, {{"", " "}, true}, {{" ", "x"}, false}, {{"\t"}, false},
  };
  for (const auto& c : cases) {
    // Index 0 holds the program's name, so the check starts at 1.
    std::vector<char*> argv = {const_cast<char*>("tavisel")};
    for (const std::string& word : c.words) argv.push_back(const_cast<char*>(word.c_str()));
    EXPECT_EQ(AreBlankWords(static_cast<int>(argv.size()), argv.data(), 1), c.blank)
        << c.words.size();
  }
}

}  // namespace
