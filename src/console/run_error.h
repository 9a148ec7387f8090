#pragma once

#include <string>

#include "console/error_number.h"

/// Ends the program with the one-line report of error `number` and that number as exit status.
/// The caller's file and line give the report's location text.
[[noreturn]] void RunError(int number, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE());

/// The message of an error number ("Unprintable error" for a number without one).
const char* ErrorMessage(int number);

/// The report that RunError writes, from its leading line end to its closing one.
std::string ErrorReport(int number, const char* file, int line);
