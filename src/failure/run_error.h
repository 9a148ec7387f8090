// failure/ owns how a run fails: the report on the screen and the plain lines on standard
// error. This unit: every failure of a run is a RunError, which goes up to the program's end;
// there its report is written and the run ends with the error number as exit status.
#pragma once

#include <string>

#include "error_number.h"

/// A failure on its way to the program's end.
struct RunFailure {
  int number = 0;
  std::string detail;    ///< what failed and why, in plain words; empty when the message says it
  std::string location;  ///< the report's location text: four and four hexadecimal digits
};

/// Ends the run with failure `number`. `detail` tells what failed and why; the calling
/// function's name gives the report's location. Nothing of the run goes on after it.
[[noreturn]] void RunError(int number, std::string detail = {},
                           const char* function = __builtin_FUNCTION());

/// The location text of failure `number` raised in `function`: it stays the same wherever the
/// function's lines move, and it holds nothing of the build's paths.
std::string LocationText(const char* function, int number);

/// The report of a failure, from its leading line end to its closing one.
std::string ErrorReport(int number, const std::string& location);

/// Writes the report of failure `number` raised in `function`, and its plain line, where there
/// is no memory to raise it: nothing of it takes memory.
void WriteReportWithoutMemory(int number, const char* function = __builtin_FUNCTION());

/// Writes the report of a failure to standard output.
void WriteFailureReport(const RunFailure& failure);
