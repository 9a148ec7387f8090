// The value of a number's text, read as fields, dates and clock times are read.
#pragma once

#include <string>

/// Reads the number at the start of `text` (blanks inside it skipped, "E"/"D" exponents,
/// "&H"/"&O" prefixes, "%" "&" "!" "#" type marks); a text without a number gives 0.
/// Fails with kOverflow beyond the double range and kTypeMismatch for a type mark that does
/// not fit.
double ParseNumber(const std::string& text);
