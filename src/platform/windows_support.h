// platform/ (Windows): what the Windows sources of platform/ share, and what the tests reach of
// them: the error table, the text conversions, the command line's words, the console handles and
// the rules that the tests give answers to. The program's texts are UTF-8 bytes; the system's are
// UTF-16.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace platform {

/// Whether a failed call was opening (or creating) the file or moving bytes, and whether to a
/// disk or a character device, which decides the error number of some system errors.
enum Action { kOpen, kTransfer, kCharDeviceTransfer };

/// The program's error number of a system error.
int ErrorNumberFor(DWORD error, Action action);

/// The kind of transfer that a handle makes: to a character device or not.
Action TransferOn(HANDLE handle);

/// The system's own text of an error, without its closing period and line end.
std::string SystemMessage(DWORD error);

/// The error number and the system's words of a system error.
Outcome Failed(DWORD error, Action action);

/// True when the handle is a console's.
bool IsConsole(HANDLE handle);

/// Standard output's handle.
HANDLE Stdout();

/// The program stops noting the interrupt keys that reached the console while the command ran:
/// the key prompt takes them.
void StopNotingInterrupts();

/// The UTF-16 text of UTF-8 bytes; a byte that is not UTF-8 becomes U+FFFD.
std::wstring Widen(std::string_view utf8);

/// The text in the bytes of a code page.
std::string Encode(std::wstring_view wide, UINT code_page);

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
