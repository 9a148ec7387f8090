/*
 * Compares the full warning lines for a table of templates, all run with code 7. An expected list
 * fixes the wording, the number and the order of the warnings, and an empty one means that the
 * template must pass silently.
 */
#include "backup/run_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kNoCode[] =
    "the template has no @, so this run makes no copy behind any code and leaves Tavisel.dat as it "
    "was";

std::string RunsAs(const std::string& word, const std::string& finished) {
  return word + " runs as " + finished +
         ": every @ takes the code; see \"A literal @\" in the manual";
}

// In "me@host:/srv/set-@/" the first @ stands between e and h, so the word is reported, and its
// finished form has 7 for both @. The @ in "set-@/" alone would not count, since neither neighbour
// is a letter or digit. Quotes of the other kind inside a quoted stretch are plain bytes: the
// apostrophe in "it's me@host" opens nothing.
TEST(RunWarningsTest, NoMarkAndMarksBetweenLettersOrDigits) {
  struct {
    std::string command_template;
    std::vector<std::string> warnings;
  } cases[] = {
      {"tar -czf backup/docs-@.tgz docs", {}},
      {"tar -czf backup/docs.tgz docs", {kNoCode}},
      {"/HISTROY", {kNoCode}},
      {"rsync -a docs/ me@host:/srv/set-@/",
       {RunsAs("me@host:/srv/set-@/", "me7host:/srv/set-7/")}},
      {"mail -s set-@ me@example.org\tx2@y",
       {RunsAs("me@example.org", "me7example.org"), RunsAs("x2@y", "x27y")}},
      {"cp @a b@ -@- @ x@-y ${AT}", {}},
      // One line for a word, however many of its @ are glued.
      {"scp set-@ me@host@relay:", {RunsAs("me@host@relay:", "me7host7relay:")}},
      // A quoted word with blanks is one word, as the interpreter takes it.
      {"scp \"C:\\My Documents\\a b.txt\" \"me@host:/my backups/set-@\"",
       {RunsAs("\"me@host:/my backups/set-@\"", "\"me7host:/my backups/set-7\"")}},
      {"scp -r 'My Documents' 'me@host:/my backups/set-@/'",
       {RunsAs("'me@host:/my backups/set-@/'", "'me7host:/my backups/set-7/'")}},
      {"echo 'say \"a b\" to' x\"it's me@host\" y",
       {RunsAs("x\"it's me@host\"", "x\"it's me7host\"")}},
      {"scp a \"me@host:/open quote @",
       {RunsAs("\"me@host:/open quote @", "\"me7host:/open quote 7")}},
      {"xcopy \"C:\\My Documents\" E:\\set-@", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TemplateWarnings(c.command_template, '7'), c.warnings) << c.command_template;
  }
}

}  // namespace
