#include "backup/run_warnings.h"

#include <cstring>

#include "failure/diagnostics.h"
#include "state/state_file.h"

namespace {

const char kWordEnds[] = " \t\n";

bool IsLetterOrDigit(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9');
}

// An @ inside a word such as user@host is more likely meant as itself than as the code.
bool IsGlued(const std::string& text, size_t at) {
  // The bounds come first, so both neighbours exist when read; an @ at either end of a word is not
  // glued.
  return at > 0 && at + 1 < text.size() && IsLetterOrDigit(text[at - 1]) &&
         IsLetterOrDigit(text[at + 1]);
}

// Where the word that starts at `start` ends: at a blank, tab or line feed outside quotes. Double
// and single quotes both keep a path with blanks in one word, as the interpreter will take it;
// a quote that is not closed runs to the end.
size_t EndOfWord(const std::string& text, size_t start) {
  char quote = 0;
  size_t at = start;
  for (; at < text.size(); ++at) {
    char byte = text[at];
    if (quote != 0) {
      if (byte == quote) quote = 0;
    } else if (byte == '"' || byte == '\'') {
      quote = byte;
    } else if (std::strchr(kWordEnds, byte) != nullptr) {
      break;
    }
  }
  return at;
}

std::string WithCode(std::string text, char code) {
  for (char& byte : text) {
    if (byte == '@') byte = code;
  }
  return text;
}

}  // namespace

bool NamesACode(const std::string& command_template) {
  return command_template.find('@') != std::string::npos;
}

std::vector<std::string> TemplateWarnings(const std::string& command_template, char code) {
  if (!NamesACode(command_template)) {
    return {std::string("the template has no @, so this run makes no copy behind any code and "
                        "leaves ") +
            kStateFileName + " as it was"};
  }
  std::vector<std::string> warnings;
  size_t start = 0;
  while (start < command_template.size()) {
    size_t end = EndOfWord(command_template, start);
    std::string word = command_template.substr(start, end - start);
    for (size_t at = word.find('@'); at != std::string::npos; at = word.find('@', at + 1)) {
      if (!IsGlued(word, at)) continue;
      warnings.push_back(word + " runs as " + WithCode(word, code) +
                         ": every @ takes the code; see \"A literal @\" in the manual");
      break;
    }
    start = end + 1;
  }
  return warnings;
}

void WarnOfTemplate(const std::string& command_template, char code) {
  for (const std::string& warning : TemplateWarnings(command_template, code)) Diagnose(warning);
}

void WarnOfNewRotation() { Diagnose(NoRotationText() + "; a new rotation starts here"); }
