/*
 * Joins the help text shared by both platforms with the three strings of kHelpTerms, which the
 * platform's own source file defines. The usage words end the usage block, the interpreter line
 * opens the description, and the examples close the text.
 */
#include "driver/help.h"

// The text is put together on the first call and kept in a function-local static, so later calls
// return the same string without building it again.
const std::string& HelpText() {
  // The std::string around the first literal makes each + a string append; two char pointers
  // cannot be added. The interpreter term ends in the middle of a sentence, "with a one-digit
  // backup", which the next literal continues with "code, 0 to 9", so change the two together.
  // Each term brings its own line end, and the lone "\n" after the usage words makes the blank
  // line. HelpTest holds every line to 79 printable ASCII characters, which rules out tabs.
  static const std::string kHelp =
      std::string(
          "Usage: tavisel [-C DIR] [--no-create] [-n] [--] COMMAND-TEMPLATE...\n"
          "       tavisel [-C DIR] [--no-create] /HISTORY\n"
          "       tavisel [-C DIR] [--no-create] --check AGE\n"
          "       tavisel [-C DIR] [--no-create] --list | --pick WHEN | --history\n") +
      kHelpTerms.usage_words + "\n" + kHelpTerms.interpreter +
      "code, 0 to 9, in place of every @. Each run takes the next code from a fixed\n"
      "rotation of 200 positions, so that ten targets hold copies of many ages.\n"
      "tavisel /HISTORY lists how old the complete copy behind each code is.\n"
      "\n"
      "The rotation and the stamps live in the file Tavisel.dat of the current folder;\n"
      "runs in one folder share them, so give each backup job a folder of its own.\n"
      "\n"
      "Options:\n"
      "  -C DIR, --directory=DIR\n"
      "                 work in DIR, as if tavisel had been started there\n"
      "  -n, --dry-run  show the run up to its finished command; write and run nothing\n"
      "  --no-create    where no rotation has begun (no Tavisel.dat, or an empty\n"
      "                 one), begin none: create, write and run nothing, and fail (53;\n"
      "                 3 for --check, --list and --pick); for jobs, after one run by\n"
      "                 hand\n"
      "  --check AGE    say on one line whether the newest complete copy is at most\n"
      "                 AGE old (90m, 36h, 2d, 2w; a bare number is hours); exit\n"
      "                 status 0 when it is, 1 when it is older or there is none, 3\n"
      "                 when Tavisel.dat cannot be read\n"
      "  --list         list the complete copies, newest first: code, local date and\n"
      "                 time, age in minutes, separated by tabs\n"
      "  --pick WHEN    print the code of the newest complete copy made at or before\n"
      "                 WHEN: an AGE as for --check (0 is the newest copy), a date\n"
      "                 (2027-01-19, the end of that day) or a date and time\n"
      "                 (2027-01-19T14:30). --list and --pick give 1 when there is no\n"
      "                 such copy, 3 where no rotation has begun or Tavisel.dat cannot\n"
      "                 be read; both only read\n"
      "  --history      the history report, as /HISTORY gives it\n"
      "  -h, --help     show this help\n"
      "  -V, --version  show the version\n"
      "  --             end of the options; a template that starts with - follows it\n"
      "\n"
      "Examples:\n" +
      kHelpTerms.examples;
  // The reference stays valid after the call because the static lives until the program exits.
  return kHelp;
}
