// The records and banner that the tests expect the program to write, in the build's version.
#pragma once

#include <string>

#include "version.h"

namespace testing_support {

/// The control record's first field: the build's version text, padded to five bytes.
inline const std::string kVersionField = (std::string(kVersionText) + "     ").substr(0, 5);

/// The control record as the program writes it: the version field, then the cursor's field.
inline std::string ControlRecord(const std::string& cursor_field) {
  return kVersionField + cursor_field;
}

/// A record that was never written: ten zero bytes.
inline const std::string kZeros(10, '\0');

/// The record of a code that holds no copy, as the history report writes it.
inline const std::string kReset = "    0    0";

/// The user that permission tests run the program as, so that they hold when the tests run as
/// root.
inline constexpr int kNobody = 65534;

/// The state file that the first backup run of a new folder leaves, on 3 November 1992 at 10:15
/// with code 1: records 1, 2 and 4.
inline const std::string kFirstRunFile =
    ControlRecord(" 1   ") + " 7613 615 " + kZeros + " 7613 615 ";

/// The banner that every run writes first, in stream form.
inline const std::string kBanner =
    std::string("\r\nTavisel Backups ") + kVersionText + " - 3rd Nov 92\r\n\r\n";

}  // namespace testing_support
