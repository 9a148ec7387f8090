// The help of --help: one text for both platforms, with the platform's own terms where they
// differ (its interpreter, its quoting, its examples and where the manual is).
#pragma once

#include <string>

/// What the help says where the platforms differ.
struct HelpTerms {
  const char* usage_words;  ///< the usage line of --help and --version
  const char* interpreter;  ///< the line that names the interpreter
  const char* examples;     ///< the examples, and where the whole manual is
  bool slash_words;  ///< the platform's programs take words with / first as options, /? the help
};

/// The terms of the platform the program was built for (help_posix.cc, help_windows.cc).
extern const HelpTerms kHelpTerms;

/// The help text of --help, with LF line ends.
const std::string& HelpText();
