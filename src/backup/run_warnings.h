// The warnings of a backup run: the easy mistakes that would cost copies, told on standard error
// while the run goes on.
#pragma once

#include <string>
#include <vector>

/// True when the template has an @, so that the run's copy goes behind a code.
bool NamesACode(const std::string& command_template);

/// What is odd about a template whose every @ takes `code`, one line each: no @ at all, and each
/// word where an @ stands between two letters or digits (as in user@host), as it will run.
std::vector<std::string> TemplateWarnings(const std::string& command_template, char code);

/// Tells each of the template's warnings on standard error.
void WarnOfTemplate(const std::string& command_template, char code);

/// Tells on standard error that no rotation had begun in the current folder (no state file, or
/// one whose rotation was never moved), so that a run in the wrong folder, or on a mount point
/// without its disk, is seen at once.
void WarnOfNewRotation();
