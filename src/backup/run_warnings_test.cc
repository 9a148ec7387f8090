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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TemplateWarnings(c.command_template, '7'), c.warnings) << c.command_template;
  }
}

}  // namespace
