// How the words of a POSIX command line become one command text for the interpreter. Pure
// text work: the POSIX platform source and the tests use it.
#pragma once

#include <cstddef>
#include <string>

/// One word as it stands, so that a whole shell command can be given in quotes; several words
/// joined by blanks, each quoted so that the shell reads the same words back, and cut at the
/// first carriage return.
std::string JoinShellWords(const char* const* words, size_t count);
