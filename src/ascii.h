// The byte classes of ASCII that the program tests for, free of the locale. A leaf, so that
// any folder may use it.
#pragma once

/// True for the bytes '0' to '9'.
constexpr bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

/// The upper-case letter of an ASCII lower-case letter; any other byte as it is.
constexpr char AsciiUpper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}
