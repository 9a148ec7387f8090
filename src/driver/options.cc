#include "driver/options.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "ascii.h"
#include "calendar/moment.h"
#include "driver/argument_text.h"
#include "driver/help.h"

namespace {

struct AgeUnit {
  char letter;
  int minutes;
  const char* one;
  const char* many;
};

constexpr AgeUnit kAgeUnits[] = {
    {'m', 1, "minute", "minutes"},
    {'h', 60, "hour", "hours"},
    {'d', 1440, "day", "days"},
    {'w', 7 * 1440, "week", "weeks"},
};

// Ten years of minutes, far beyond any backup schedule, keeps the arithmetic small: every value
// is checked against it before it is multiplied, so that nothing overflows even where long has
// 32 bits.
constexpr int32_t kLongestAgeMinutes = 10 * 366 * 1440;

const AgeUnit* UnitOf(char letter) {
  for (const AgeUnit& unit : kAgeUnits) {
    if (unit.letter == letter) return &unit;
  }
  return nullptr;
}

Options WithMode(Options options, Mode mode) {
  options.mode = mode;
  return options;
}

// Starts from new Options, so the folders read so far are dropped.
Options Problem(std::string text) {
  Options options;
  options.mode = Mode::kBadOptions;
  options.problem = std::move(text);
  return options;
}

// The flag sets a mistake in a check apart from the others: the tests expect an UNKNOWN line and
// status 3 for it.
Options CheckProblem(std::string text) {
  Options options = Problem(std::move(text));
  options.check_problem = true;
  return options;
}

// The value of the option at `at`, given as "--name VALUE" or "--name=VALUE", and the word
// after it; false when the value is missing.
bool ReadValue(int argc, char** argv, int at, std::string* value, int* next) {
  // The caller has matched the name, so the first '=' is the one that ends it; later ones belong
  // to the value. "--check=" gives an empty value, not a missing one, and ReadAgeLimit then
  // refuses it.
  const char* joined = std::strchr(argv[at], '=');
  if (joined == nullptr && at + 1 >= argc) return false;
  *value = joined != nullptr ? joined + 1 : argv[at + 1];
  *next = at + (joined != nullptr ? 1 : 2);
  return true;
}

// --check AGE and --check=AGE, after the options before it.
Options ReadCheck(int argc, char** argv, int at, Options options) {
  std::string age;
  if (!ReadValue(argc, argv, at, &age, &options.first_word)) {
    return CheckProblem("--check needs an AGE, such as 36h");
  }
  options.mode = Mode::kCheck;
  if (!ReadAgeLimit(age, &options.check_minutes, &options.check_limit)) {
    return CheckProblem("--check: '" + age + "' is no AGE; give a whole number and m, h, d or w");
  }
  if (options.first_word < argc) return CheckProblem("--check takes nothing after its AGE");
  return options;
}

// -C DIR, -CDIR, --directory DIR and --directory=DIR: the folder, and how many words it took;
// 0 for another option, -1 for one without its folder.
int ReadFolder(int argc, char** argv, int at, std::string* folder) {
  const char* word = argv[at];
  const char* rest = nullptr;
  if (std::strncmp(word, "-C", 2) == 0) {
    rest = word + 2;
  } else if (std::strcmp(word, "--directory") == 0) {
    rest = "";
  } else if (std::strncmp(word, "--directory=", 12) == 0) {
    *folder = word + 12;
    return 1;
  } else {
    return 0;
  }
  if (*rest != '\0') {
    *folder = rest;
    return 1;
  }
  // The next word is taken as it stands, even with a leading dash: "-C -n" names the folder "-n".
  if (at + 1 >= argc) return -1;
  *folder = argv[at + 1];
  return 2;
}

// --pick WHEN and --pick=WHEN: an age, or a local date or date and time.
Options ReadPick(int argc, char** argv, int at, Options options) {
  std::string when;
  if (!ReadValue(argc, argv, at, &when, &options.first_word)) {
    return Problem("--pick needs a WHEN, such as 3d or 2027-01-19");
  }
  options.mode = Mode::kPick;
  std::string words;
  // The age is tried first, so a bare 2027 means 2027 hours, not a year. 2027-01-19 fails as an
  // age, having more than one character after its digits, and goes on to ReadIsoText.
  bool is_age = ReadAgeLimit(when, &options.pick.age_minutes, &words);
  options.pick.is_age = is_age;
  if (!is_age && !ReadIsoText(when, &options.pick.time)) {
    return Problem("--pick: '" + when +
                   "' is no WHEN; give an AGE (3d), a date (2027-01-19) or a date and time "
                   "(2027-01-19T14:30)");
  }
  if (options.first_word < argc) return Problem("--pick takes nothing after its WHEN");
  return options;
}

// An option that takes nothing and goes alone: --list, --history.
Options ReadAlone(int argc, char** argv, int at, Options options, Mode mode) {
  if (at + 1 < argc) return Problem(std::string(argv[at]) + " takes nothing after it");
  options.mode = mode;
  options.first_word = argc;
  return options;
}

// Where the programs take words that start with / as their options, such a word first in the
// template is one: /? the help and /HISTORY (blanks after it allowed) the report, each alone.
// Any other would run as a command that cmd cannot find, and move the rotation for nothing.
Options ReadSlashWord(int argc, char** argv, int at, Options options) {
  const char* word = argv[at];
  if (options.mode == Mode::kCommandText && AreBlankWords(argc, argv, at + 1)) {
    if (std::strcmp(word, "/?") == 0) return WithMode(options, Mode::kHelp);
    if (IsHistoryCommand(word)) return WithMode(options, Mode::kHistory);
  }
  return Problem(std::string("'") + word +
                 "' cannot start a template: options start with -, and /HISTORY and /? go "
                 "alone");
}

bool Is(const char* word, const char* short_name, const char* long_name) {
  return std::strcmp(word, short_name) == 0 || std::strcmp(word, long_name) == 0;
}

}  // namespace

bool ReadAgeLimit(const std::string& text, int* minutes, std::string* words) {
  size_t digits = 0;
  int32_t value = 0;
  for (; digits < text.size() && IsDigit(text[digits]); ++digits) {
    if (value > kLongestAgeMinutes / 10) return false;
    value = value * 10 + (text[digits] - '0');
  }
  if (digits == 0 || text.size() > digits + 1) return false;
  const AgeUnit* unit = UnitOf(digits < text.size() ? text[digits] : 'h');
  if (unit == nullptr || value > kLongestAgeMinutes / unit->minutes) return false;
  *minutes = value * unit->minutes;
  *words = std::to_string(value) + " " + (value == 1 ? unit->one : unit->many);
  return true;
}

Options ReadOptions(int argc, char** argv) {
  Options options;
  int at = 1;
  for (; at < argc && argv[at][0] == '-'; ++at) {
    const char* word = argv[at];
    if (std::strcmp(word, "--") == 0) {
      ++at;
      break;
    }
    if (Is(word, "-h", "--help")) return WithMode(options, Mode::kHelp);
    if (Is(word, "-V", "--version")) return WithMode(options, Mode::kVersion);
    if (std::strncmp(word, "--check", 7) == 0 && (word[7] == '\0' || word[7] == '=')) {
      return options.mode == Mode::kCommandText ? ReadCheck(argc, argv, at, options)
                                                : Problem("--check goes alone");
    }
    bool pick = std::strncmp(word, "--pick", 6) == 0 && (word[6] == '\0' || word[6] == '=');
    if (pick || Is(word, "--list", "--history")) {
      if (options.mode != Mode::kCommandText)
        return Problem("--list, --pick and --history go alone");
      if (pick) return ReadPick(argc, argv, at, options);
      return ReadAlone(argc, argv, at, options,
                       std::strcmp(word, "--list") == 0 ? Mode::kList : Mode::kHistory);
    }
    std::string folder;
    int taken = ReadFolder(argc, argv, at, &folder);
    if (taken < 0) return Problem(std::string(word) + " needs a folder");
    if (taken > 0) {
      options.folders.push_back(folder);
      at += taken - 1;
      continue;
    }
    if (std::strcmp(word, "--no-create") == 0) {
      options.no_create = true;
      continue;
    }
    if (!Is(word, "-n", "--dry-run")) {
      return Problem(std::string("unknown option '") + word +
                     "' (a template that starts with - goes after --)");
    }
    options.mode = Mode::kDryRun;
  }
  options.first_word = at;
  if (options.mode == Mode::kDryRun && at >= argc) {
    return Problem("--dry-run needs a command template");
  }
  if (kHelpTerms.slash_words && at < argc && argv[at][0] == '/') {
    return ReadSlashWord(argc, argv, at, options);
  }
  return options;
}
