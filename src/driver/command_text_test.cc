/*
 * Checks with tables of cases how separate words become one command text and which texts ask for
 * the history report.
 */
#include "driver/command_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WordsCase {
  std::vector<std::string> words;
  std::string command_text;
};

// A single word stays unquoted, so blanks inside it still separate; among several, a word that a
// shell would split or expand gets single quotes. For it's the quote closes, an escaped quote
// follows and a new one opens. An empty word becomes '', or it would vanish.
const WordsCase kWordsCases[] = {
    {{}, ""},
    {{"   "}, ""},
    {{"cp -a docs /mnt/set-@"}, "cp -a docs /mnt/set-@"},
    {{"  /history  "}, "/history  "},
    {{"\t/HISTORY"}, "\t/HISTORY"},
    {{"echo a\rb"}, "echo a"},
    {{"printf", "%s|", "a b", "it's", "@"}, "printf '%s|' 'a b' 'it'\\''s' @"},
    {{"echo", ""}, "echo ''"},
    {{"echo", "$HOME", "a*b"}, "echo '$HOME' 'a*b'"},
    {{"rsync", "-a", "x/", "host:/b/set-@/"}, "rsync -a x/ host:/b/set-@/"},
};

TEST(CommandTextTest, RebuildsTheWordsAsOneCommand) {
  for (const WordsCase& c : kWordsCases) {
    EXPECT_EQ(CommandTextFromWords(c.words), c.command_text) << c.command_text;
  }
}

TEST(CommandTextTest, HistoryInAnyCaseOnlyWhenExact) {
  struct {
    const char* text;
    bool history;
  } cases[] = {{"/HISTORY", true},    {"/history", true}, {"/HiStOrY", true},
               {"/HISTORY ", false},  {"/HISTOR", false}, {"/HISTORYX", false},
               {"\t/HISTORY", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsHistoryCommand(c.text), c.history) << c.text;
}

}  // namespace
