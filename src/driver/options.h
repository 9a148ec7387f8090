// The options that may come before a command template. They are read before anything else is
// done, so that none of them opens, creates or changes the state file.
#pragma once

#include <string>
#include <vector>

#include "history/pick_target.h"

/// What the options ask for.
enum class Mode {
  kCommandText,  ///< no option: the command text chooses the usage screen, report or backup run
  kDryRun,       ///< show a backup run up to its finished command; write and run nothing
  kCheck,        ///< tell whether the newest complete copy is fresh enough
  kList,         ///< list the complete copies for scripts, reading only
  kPick,         ///< print the code of the copy that shows the files as they were at a moment
  kHistory,      ///< the history report, as /HISTORY gives it
  kHelp,         ///< the help text
  kVersion,      ///< the version line
  kBadOptions,   ///< an option that is not known, or one without what it needs
};

/// The options of a command line.
struct Options {
  Mode mode = Mode::kCommandText;
  int first_word = 1;                ///< the argument where the command template starts
  int check_minutes = 0;             ///< the age limit of --check, in minutes
  std::string check_limit;           ///< that limit in words, such as "36 hours"
  PickTarget pick;                   ///< the moment that --pick asks for
  std::string problem;               ///< what is wrong with the options, for standard error
  bool check_problem = false;        ///< the problem is one of --check, which a monitor reads
  bool no_create = false;            ///< --no-create: where no rotation has begun, begin none
  std::vector<std::string> folders;  ///< -C: entered in their order, each from the one before
};

/// Reads the options at the start of the arguments; "--" ends them.
Options ReadOptions(int argc, char** argv);

/// Reads an age limit: a whole number and "m", "h", "d" or "w", or a bare number of hours, of at
/// most ten years. Gives false for anything else.
bool ReadAgeLimit(const std::string& text, int* minutes, std::string* words);
