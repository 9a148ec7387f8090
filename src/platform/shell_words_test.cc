/*
 * Runs JoinShellWords on a table of word lists and compares each result with the exact command
 * text expected.
 */
#include "platform/shell_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WordsCase {
  std::vector<std::string> words;
  std::string text;
};

// A single word must come back unquoted, blanks and carriage return included; among several, it's
// becomes 'it'\''s', closing and reopening the quotes.
const WordsCase kWordsCases[] = {
    {{}, ""},
    {{"   "}, "   "},
    {{"cp -a docs /mnt/set-@"}, "cp -a docs /mnt/set-@"},
    {{"  /history  "}, "  /history  "},
    {{"echo a\rb"}, "echo a\rb"},
    {{"printf", "%s|", "a b", "it's", "@"}, "printf '%s|' 'a b' 'it'\\''s' @"},
    {{"echo", ""}, "echo ''"},
    {{"echo", "$HOME", "a*b"}, "echo '$HOME' 'a*b'"},
    {{"rsync", "-a", "x/", "host:/b/set-@/"}, "rsync -a x/ host:/b/set-@/"},
    // Several words are cut at the first CR before quoting; one word is cut later, as a text.
    {{"echo", "a b\rc", "d"}, "echo 'a b'"},
    {{"echo", "a", "\rb"}, "echo a ''"},
};

TEST(ShellWordsTest, RebuildsTheWordsAsOneCommand) {
  for (const WordsCase& c : kWordsCases) {
    std::vector<const char*> words;
    // The pointers borrow from the static table's strings, so they stay valid through the call.
    for (const std::string& word : c.words) words.push_back(word.c_str());
    EXPECT_EQ(JoinShellWords(words.data(), words.size()), c.text) << c.text;
  }
}

}  // namespace
