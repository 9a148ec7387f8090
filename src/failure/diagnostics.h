// Plain lines on standard error, for people and for cron's mail: what failed and why, in the
// form "tavisel: <text>".
#pragma once

#include <string>

/// Writes "tavisel: ", the text and a line feed to standard error, after the output gathered
/// before it; a device failure of standard output ends the run instead.
void Diagnose(const std::string& text);
