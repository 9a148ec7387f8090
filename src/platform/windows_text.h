// The Windows side's text conversions, command-line rules and device failures, apart so that
// the tests can reach them. The program's texts are UTF-8 bytes; the system's are UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// The UTF-16 text of UTF-8 bytes; a byte that is not UTF-8 becomes U+FFFD.
std::wstring Widen(std::string_view utf8);

/// The UTF-8 bytes of a UTF-16 text.
std::string Narrow(std::wstring_view wide);

/// What follows the program's name and `words` more arguments on a Windows command line, as
/// typed: the blanks before it kept, nothing unquoted. Words end as the C runtime ends them.
std::wstring TextAfterWords(std::wstring_view line, int words);

/// Why cmd cannot run a command in `folder`, a network (UNC) path, and what to do instead;
/// empty for a folder of a drive letter.
std::string NetworkFolderRefusal(std::wstring_view folder);

/// Whether a key prompt can be answered: standard input and output are the console (`consoles`),
/// and the process's window station shows a desktop by its flags, where the system told them
/// (null: it did not). A task of Task Scheduler that runs whether the user is logged on or not
/// gets a station that shows none, and a prompt there would wait for a key that never comes.
bool CanPromptWith(bool consoles, const unsigned long* station_flags);

/// The error number with which a system error that a write to standard output (a character
/// device or not) gives ends the program, or 0 when the write only loses its bytes.
int DeviceFailureNumber(unsigned long error, bool char_device);

}  // namespace platform
