// tavisel.exe on a console: what the screen shows, read back from the console's buffer. These
// tests need the test binary to run on a console of 80 by 24 cells: under wine, on a terminal
// (cmake/console_tests.sh gives it one); elsewhere they are skipped.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "driver/help.h"
#include "platform/windows_support.h"
#include "testing/binary.h"
#include "testing/launcher_windows.h"
#include "version.h"

namespace {

using testing_support::TempDir;

constexpr SHORT kWidth = 80;
constexpr ULONGLONG kKeyDelayMs = 500;
constexpr ULONGLONG kRunLimitMs = 15000;

HANDLE OpenConsole(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherited, OPEN_EXISTING, 0, nullptr);
}

// The console's handles, open while the test lives.
struct Console {
  HANDLE input = OpenConsole(L"CONIN$");
  HANDLE output = OpenConsole(L"CONOUT$");
  ~Console() {
    CloseHandle(input);
    CloseHandle(output);
  }
};

bool HasConsoleOfTheWidth(const Console& console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return GetConsoleScreenBufferInfo(console.output, &info) && info.dwSize.X == kWidth;
}

void Clear(const Console& console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(console.output, &info);
  DWORD done = 0;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  FillConsoleOutputCharacterW(console.output, L' ', cells, {0, 0}, &done);
  SetConsoleCursorPosition(console.output, {0, 0});
}

// The rows of the console's window, without their trailing blanks.
std::vector<std::wstring> Rows(const Console& console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(console.output, &info);
  std::vector<std::wstring> rows;
  for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
    std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(console.output, row.data(), info.dwSize.X, {0, y}, &got);
    row.resize(got);
    row.erase(row.find_last_not_of(L' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

bool ShowsText(const Console& console, const std::wstring& text) {
  for (const std::wstring& row : Rows(console)) {
    if (row.find(text) != std::wstring::npos) return true;
  }
  return false;
}

void PressKey(const Console& console, WORD virtual_key, wchar_t character) {
  INPUT_RECORD key[2] = {};
  for (int i = 0; i < 2; ++i) {
    key[i].EventType = KEY_EVENT;
    key[i].Event.KeyEvent.bKeyDown = i == 0;
    key[i].Event.KeyEvent.wRepeatCount = 1;
    key[i].Event.KeyEvent.wVirtualKeyCode = virtual_key;
    key[i].Event.KeyEvent.uChar.UnicodeChar = character;
  }
  DWORD written = 0;
  WriteConsoleInputW(console.input, key, 2, &written);
}

struct ConsoleRun {
  std::vector<std::wstring> rows;
  DWORD status = 0;
  bool key_prompt = false;      // the prompt was shown, and a key pressed once it was
  bool interrupted = false;     // Ctrl-C was sent to the console
  bool ended_by_enter = false;  // the interrupt ended nothing, and Enter ended the command
};

// The test's own process lets the Ctrl-C that it sends to the console pass.
BOOL WINAPI LetInterruptPass(DWORD event) { return event == CTRL_C_EVENT; }

// Runs tavisel.exe on the cleared console, with all three standard handles on it and the
// test's environment less COMSPEC, plus `added`; standard output goes to `output` when one is
// given. Presses a key a while after the key prompt shows, unless an interrupt is to come;
// sends Ctrl-C a while after `interrupt_when` shows.
ConsoleRun RunOnConsole(const Console& console, const TempDir& dir, const std::wstring& arguments,
                        const std::wstring& interrupt_when = L"",
                        const std::vector<std::wstring>& added = {}, HANDLE output = nullptr) {
  Clear(console);
  std::wstring line = L"tavisel" + arguments;
  std::vector<std::wstring> entries = testing_support::EnvironmentWithout({L"COMSPEC"});
  entries.insert(entries.end(), added.begin(), added.end());
  std::wstring environment;
  for (const std::wstring& entry : entries) environment += entry + L'\0';
  environment += L'\0';
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = console.input;
  startup.hStdOutput = output != nullptr ? output : console.output;
  startup.hStdError = console.output;
  PROCESS_INFORMATION process{};
  ConsoleRun run;
  std::wstring program = testing_support::ProgramBeside(L"tavisel.exe");
  std::wstring folder = platform::Widen(dir.path);
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(), folder.c_str(), &startup,
                      &process)) {
    ADD_FAILURE() << "CreateProcessW: " << GetLastError();
    return run;
  }
  ULONGLONG prompt_seen = 0;
  ULONGLONG interrupt_seen = 0;
  ULONGLONG start = GetTickCount64();
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    ULONGLONG now = GetTickCount64();
    if (now - start > kRunLimitMs) {
      TerminateProcess(process.hProcess, 99);
      ADD_FAILURE() << "still running after " << kRunLimitMs << " ms";
    }
    if (prompt_seen == 0 && ShowsText(console, L"Hit any key")) prompt_seen = now;
    if (interrupt_when.empty() && prompt_seen != 0 && !run.key_prompt &&
        now - prompt_seen > kKeyDelayMs) {
      PressKey(console, 'K', L'k');
      run.key_prompt = true;
    }
    if (!interrupt_when.empty() && interrupt_seen == 0 && ShowsText(console, interrupt_when)) {
      interrupt_seen = now;
    }
    if (interrupt_seen != 0 && !run.interrupted && now - interrupt_seen > kKeyDelayMs) {
      run.interrupted = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    }
    if (run.interrupted && !run.ended_by_enter && now - interrupt_seen > 10 * kKeyDelayMs) {
      PressKey(console, VK_RETURN, L'\r');
      run.ended_by_enter = true;
    }
  }
  GetExitCodeProcess(process.hProcess, &run.status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  run.rows = Rows(console);
  return run;
}

class WindowsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasConsoleOfTheWidth(console_)) GTEST_SKIP() << "not on a console 80 cells wide";
    // What the terminal sent before (script(1) sends an end of file when its input ends) is
    // read by the console only while someone waits for input: wait, and throw it away.
    while (WaitForSingleObject(console_.input, 200) == WAIT_OBJECT_0) {
      FlushConsoleInputBuffer(console_.input);
    }
  }
  Console console_;
  TempDir dir_;
};

TEST_F(WindowsConsoleTest, UsageScreenShowsTheSameRows) {
  ConsoleRun run = RunOnConsole(console_, dir_, L"");
  const std::wstring k14(14, L' ');
  std::vector<std::wstring> expected = {
      L"",
      L"Tavisel Backups " + platform::Widen(kVersionText) + L" - 3rd Nov 92",
      L"",
      k14 + L"TAVISEL <DOS COMMAND>",
      k14 + L"TAVISEL /HISTORY",
      L"",
      L"Example:",
      L"",
      k14 + L"TAVISEL COPY *.DAT C:\\BACKUP\\DAY-@",
      k14 + L"TAVISEL PKZIP \\ARCHIVE\\BACKUP-@ *.DAT",
      L""};
  ASSERT_GE(run.rows.size(), expected.size());
  EXPECT_EQ(std::vector<std::wstring>(run.rows.begin(), run.rows.begin() + expected.size()),
            expected);
  EXPECT_EQ(run.status, 0u);
}

// The program wraps after the last column, not at it: a row of exactly the width and its line
// end are one row; a longer item wraps at the console's width.
TEST_F(WindowsConsoleTest, LinesWrapAtTheConsolesWidthAfterTheLastColumn) {
  std::wstring full = L"echo 1" + std::wstring(61, L'f');  // "Command is "..."" is 80 cells
  testing_support::WriteFile(dir_.File("Tavisel.dat"), testing_support::ControlRecord(" 0   "));
  ConsoleRun run = RunOnConsole(console_, dir_, L" echo @" + std::wstring(61, L'f'));
  ASSERT_GE(run.rows.size(), 6u);
  EXPECT_EQ(run.rows[4], L"Command is \"" + full + L"\"");
  EXPECT_EQ(run.rows[5], L"1" + std::wstring(61, L'f'));

  std::wstring longer = L"rem " + std::wstring(96, L'l');
  run = RunOnConsole(console_, dir_, L" -n " + longer);
  ASSERT_GE(run.rows.size(), 7u);
  EXPECT_EQ(run.rows[4], L"Command is \"");
  EXPECT_EQ(run.rows[5], longer.substr(0, 80));
  EXPECT_EQ(run.rows[6], longer.substr(80) + L"\"");
}

// A form feed clears the screen and goes to its top; 28 and 29 move the cursor right and left.
TEST_F(WindowsConsoleTest, ControlBytesAreDoneOnTheScreen) {
  ConsoleRun run = RunOnConsole(console_, dir_,
                                L" -n rem @a\fb\x1c"
                                L"c\x1d"
                                L"d");
  ASSERT_GE(run.rows.size(), 2u);
  EXPECT_EQ(run.rows[0], L"b d\"");
  EXPECT_EQ(run.rows[1], L"Code 1 holds no complete copy yet.");
}

TEST_F(WindowsConsoleTest, CharactersOutsideAsciiShowAsTyped) {
  testing_support::WriteFile(dir_.File("Tavisel.dat"), testing_support::ControlRecord(" 0   "));
  ConsoleRun run = RunOnConsole(console_, dir_, L" -n echo caf\u00E9 \u0434\u043E\u043C @");
  ASSERT_GE(run.rows.size(), 5u);
  EXPECT_EQ(run.rows[4], L"Command is \"echo caf\u00E9 \u0434\u043E\u043C 1\"");
}

// A log of a run from the console holds the echo in the console's output code page, as the
// command's own output: both halves read back alike.
TEST_F(WindowsConsoleTest, RedirectedLogIsInTheConsolesCodePage) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE log = CreateFileW(platform::Widen(dir_.File("log.txt")).c_str(), GENERIC_WRITE, 0,
                           &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  ConsoleRun run = RunOnConsole(console_, dir_, L" echo caf\u00E9-@", L"", {}, log);
  CloseHandle(log);
  EXPECT_EQ(run.status, 0u);
  std::string bytes = testing_support::ReadFile(dir_.File("log.txt"));
  std::wstring text(bytes.size(), L'\0');
  text.resize(static_cast<size_t>(MultiByteToWideChar(GetConsoleOutputCP(), 0, bytes.data(),
                                                      static_cast<int>(bytes.size()), text.data(),
                                                      static_cast<int>(text.size()))));
  EXPECT_NE(text.find(L"Command is \"echo caf\u00E9-1\"\r\ncaf\u00E9-1\r\n"), std::wstring::npos)
      << bytes;
  EXPECT_EQ(bytes.find('\xC3'), std::string::npos)
      << "UTF-8 in a log of code page " << GetConsoleOutputCP();
}

// A character at the last column is shown whole: one of two UTF-8 bytes there, and one beyond
// the Basic Multilingual Plane, which takes two cells (one for each UTF-16 unit), on the next row.
TEST_F(WindowsConsoleTest, CharacterAtTheLastColumnIsShownWhole) {
  const std::wstring k74(74, L'x');
  const struct {
    std::wstring tail;
    std::wstring full_row;
    std::wstring next_row;
  } cases[] = {
      {k74 + L"\u00E9\u00E9", L"rem 1" + k74 + L"\u00E9", L"\u00E9\""},
      {k74 + L"\U0001D400y", L"rem 1" + k74, L"\U0001D400y\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.next_row));
    testing_support::WriteFile(dir_.File("Tavisel.dat"), testing_support::ControlRecord(" 0   "));
    ConsoleRun run = RunOnConsole(console_, dir_, L" -n rem @" + c.tail);
    ASSERT_GE(run.rows.size(), 7u);
    EXPECT_EQ(run.rows[4], L"Command is \"");
    EXPECT_EQ(run.rows[5], c.full_row);
    EXPECT_EQ(run.rows[6], c.next_row);
  }
}

// Text that the program does not fit itself keeps the console's own wrap: a line longer than
// the console goes on in the next row. The plain line on standard error would only repeat it.
TEST_F(WindowsConsoleTest, LineThatTheProgramDoesNotFitWrapsAtTheConsolesWidth) {
  std::wstring folder = L"missing-" + std::wstring(70, L'x');
  ConsoleRun run = RunOnConsole(console_, dir_, L" -C " + folder + L" --check 1h");
  EXPECT_EQ(run.status, 3u);
  ASSERT_GE(run.rows.size(), 2u);
  std::wstring line = L"UNKNOWN: cannot enter " + folder + L": ";
  EXPECT_EQ(run.rows[0], line.substr(0, 80));
  EXPECT_EQ(run.rows[1].substr(0, line.size() - 80), line.substr(80));
  for (const std::wstring& row : run.rows) {
    EXPECT_EQ(row.find(L"tavisel: cannot enter"), std::wstring::npos) << row;
  }
}

// Every line of the help fits the console: each shows on a row of its own, as it is.
TEST_F(WindowsConsoleTest, HelpShowsEachLineOnARowOfItsOwn) {
  ConsoleRun run = RunOnConsole(console_, dir_, L" /?");
  EXPECT_EQ(run.status, 0u);
  std::vector<std::wstring> lines;
  std::wstring help = platform::Widen(HelpText());
  for (size_t start = 0; start < help.size();) {
    size_t end = help.find(L'\n', start);
    lines.push_back(help.substr(start, end - start));
    start = end + 1;
  }
  for (std::wstring& line : lines) line.erase(line.find_last_not_of(L' ') + 1);
  size_t last = run.rows.size();
  while (last > 0 && run.rows[last - 1] != lines.back()) --last;
  ASSERT_GT(last, 20u) << "the help's last line is not on the screen";
  std::vector<std::wstring> shown(run.rows.begin() + static_cast<long>(last) - 20,
                                  run.rows.begin() + static_cast<long>(last));
  EXPECT_EQ(shown, std::vector<std::wstring>(lines.end() - 20, lines.end()));
}

// Ctrl-C while the command runs is the command's: the program waits for it and ends its run,
// and the interrupted command counts as no copy, whatever status it ended with.
TEST_F(WindowsConsoleTest, InterruptKeyEndsTheCommandNotTheProgram) {
  SetConsoleCtrlHandler(LetInterruptPass, TRUE);
  ConsoleRun run = RunOnConsole(console_, dir_, L" set /p answer=waiting@", L"waiting");
  SetConsoleCtrlHandler(LetInterruptPass, FALSE);
  // Wine's console keeps the line read of the interrupted command going, and it would take the
  // keys of later tests: a line end finishes it.
  PressKey(console_, VK_RETURN, L'\r');
  Sleep(200);
  FlushConsoleInputBuffer(console_.input);
  EXPECT_TRUE(run.interrupted);
  EXPECT_FALSE(run.ended_by_enter);
  EXPECT_NE(run.status, 0u);
  std::string state = testing_support::ReadFile(dir_.File("Tavisel.dat"));
  ASSERT_EQ(state.size(), 40u);
  EXPECT_EQ(state.substr(30, 10), "    0    0");
  std::wstring screen;
  for (const std::wstring& row : run.rows) screen += row;
  EXPECT_NE(screen.find(L"; code 1 holds no"), std::wstring::npos) << screen;
}

// After an interpreter that could not start, nothing of the command's time is left: an
// interrupt event at the key prompt ends the program, with the console's input mode put back.
// Wine generates no Ctrl-Break event; the Ctrl-C event stands in for it, as both reach the
// handlers alike (a Ctrl-C typed at the prompt is a key).
TEST_F(WindowsConsoleTest, InterruptAtThePromptAfterAFailedStartEndsTheProgram) {
  DWORD input_mode = 0;
  GetConsoleMode(console_.input, &input_mode);
  SetConsoleCtrlHandler(LetInterruptPass, TRUE);
  ConsoleRun run = RunOnConsole(console_, dir_, L" rem @", L"Hit any key",
                                {L"COMSPEC=C:\\nonexistent\\cmd.exe"});
  SetConsoleCtrlHandler(LetInterruptPass, FALSE);
  // Wine's console keeps the key read of the ended program going: a key finishes it.
  PressKey(console_, 'K', L'k');
  Sleep(200);
  FlushConsoleInputBuffer(console_.input);
  EXPECT_TRUE(run.interrupted);
  EXPECT_FALSE(run.ended_by_enter);
  // The system's default handler ended it (wine gives 0, Windows STATUS_CONTROL_C_EXIT); a
  // key would have given the failure's 5.
  EXPECT_NE(run.status, 5u);
  EXPECT_TRUE(ShowsText(console_, L"Illegal function call in module TAVISEL  at "));
  DWORD mode = 0;
  GetConsoleMode(console_.input, &mode);
  EXPECT_EQ(mode, input_mode);
}

// A failure on the console: the report, the plain line that tells more, and the key prompt,
// which a key ends; the console's modes are as they were.
TEST_F(WindowsConsoleTest, FailureWaitsForAKeyAndLeavesTheConsoleAsItWas) {
  ASSERT_TRUE(CreateDirectoryW(platform::Widen(dir_.File("Tavisel.dat")).c_str(), nullptr));
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  GetConsoleMode(console_.input, &input_mode);
  GetConsoleMode(console_.output, &output_mode);
  ConsoleRun run = RunOnConsole(console_, dir_, L"");
  EXPECT_TRUE(run.key_prompt);
  EXPECT_EQ(run.status, 75u);
  ASSERT_GE(run.rows.size(), 6u);
  EXPECT_EQ(run.rows[0], L"");
  EXPECT_EQ(run.rows[1].substr(0, 45), L"Path/File access error in module TAVISEL  at ");
  EXPECT_EQ(run.rows[2], L"tavisel: Tavisel.dat: Access denied");
  EXPECT_EQ(run.rows[3], L"");
  EXPECT_EQ(run.rows[4], L"Hit any key to return to system");
  EXPECT_EQ(run.rows[5], L"");
  DWORD mode = 0;
  GetConsoleMode(console_.input, &mode);
  EXPECT_EQ(mode, input_mode);
  GetConsoleMode(console_.output, &mode);
  EXPECT_EQ(mode, output_mode);
}

}  // namespace
