// The real tavisel.exe, started through CreateProcess with an exact command line and
// environment, in a folder of its own; dated runs use the build whose clock
// TAVISEL_TEST_CLOCK sets. Where the Linux tests have the same case, the state file's bytes are
// the same.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "driver/help.h"
#include "driver/options.h"
#include "platform/files.h"
#include "platform/outcome.h"
#include "platform/windows_support.h"
#include "testing/binary.h"
#include "testing/launcher_windows.h"

namespace {

using platform::Narrow;
using platform::Widen;
using testing_support::ControlRecord;
using testing_support::kBanner;
using testing_support::Launched;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kZeros(10, '\0');
const std::string k14(14, ' ');
const std::string kUsage = k14 + "TAVISEL <DOS COMMAND>\r\n" + k14 + "TAVISEL /HISTORY\r\n" +
                           "\r\nExample:\r\n\r\n" + k14 +
                           "TAVISEL COPY *.DAT C:\\BACKUP\\DAY-@\r\n" + k14 +
                           "TAVISEL PKZIP \\ARCHIVE\\BACKUP-@ *.DAT\r\n";

// The system's own interpreter (wine's, under wine).
std::wstring SystemInterpreter() {
  wchar_t folder[MAX_PATH] = {};
  UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, length) + L"\\cmd.exe";
}

std::vector<std::wstring> SystemComSpec() { return {L"ComSpec=" + SystemInterpreter()}; }

// Runs tavisel.exe with `arguments` after its name on the command line, and with the test's own
// environment less any COMSPEC and with `environment` added. A clock ("YYYY-MM-DD hh:mm:ss")
// runs the build whose clock stands there.
Launched RunIn(const TempDir& dir, const std::wstring& arguments, const std::string& clock = "",
               const std::vector<std::wstring>& environment = SystemComSpec()) {
  testing_support::Launch launch;
  launch.program =
      testing_support::ProgramBeside(clock.empty() ? L"tavisel.exe" : L"tavisel_fixed_clock.exe");
  launch.command_line = L"tavisel" + arguments;
  launch.environment = testing_support::EnvironmentWithout({L"COMSPEC", L"TAVISEL_TEST_CLOCK"});
  for (const std::wstring& entry : environment) launch.environment.push_back(entry);
  if (!clock.empty()) launch.environment.push_back(L"TAVISEL_TEST_CLOCK=" + Widen(clock));
  launch.folder = Widen(dir.path);
  Launched launched = testing_support::LaunchAndWait(launch);
  EXPECT_TRUE(launched.started) << "CreateProcess error " << launched.refusal;
  return launched;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(WindowsProgramTest, UsageScreen) {
  TempDir dir;
  Launched result = RunIn(dir, L"");
  EXPECT_EQ(result.output, kBanner + kUsage);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.status, 0u);
  EXPECT_TRUE(testing_support::Exists(dir.File("Tavisel.dat")));
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), "");
}

// The README's December session with Windows' own copy command: four runs, then the history.
TEST(WindowsProgramTest, WorkedBackupExampleAndHistory) {
  TempDir dir;
  CreateDirectoryW(Widen(dir.File("docs")).c_str(), nullptr);
  CreateDirectoryW(Widen(dir.File("backup")).c_str(), nullptr);
  WriteFile(dir.File("docs\\notes.txt"), "notes\r\n");
  const std::wstring kTemplate =
      L" rd /s /q backup\\set-@ 2>nul & xcopy /e /i /q docs backup\\set-@";
  Launched last;
  for (const char* clock : {"2026-12-19 21:30:00", "2026-12-20 10:00:00", "2026-12-22 00:59:00",
                            "2026-12-22 09:00:00"}) {
    last = RunIn(dir, kTemplate, clock);
    EXPECT_EQ(last.status, 0u) << clock << last.errors;
  }
  // What xcopy itself writes after the echo is its own, and differs between systems.
  const std::string kScreen = kBanner + std::string("Last Code was at 00:59 on 22/12/26\r\n") +
                              "Command is \"rd /s /q backup\\set-4 2>nul & xcopy /e /i /q docs "
                              "backup\\set-4\"\r\n";
  EXPECT_EQ(last.output.substr(0, kScreen.size()), kScreen);
  EXPECT_EQ(ReadFile(dir.File("backup\\set-4\\notes.txt")), "notes\r\n");
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), ControlRecord(" 4   ") + "20080 540 " + kZeros +
                                                   "20077 1290" + "20078 600 " + "20080 59  " +
                                                   "20080 540 ");

  Launched history = RunIn(dir, L" /history", "2026-12-22 10:15:00");
  const std::string kLine(14, ' ');
  EXPECT_EQ(history.output, kBanner + std::string("Last Code was at 09:00 on 22/12/26\r\n\r\n") +
                                kLine + "Backup 4 at 09:00 on 22/12/26 is 1 Hour Old\r\n" + kLine +
                                "Backup 3 at 00:59 on 22/12/26 is 9 Hours Old\r\n" + kLine +
                                "Backup 2 at 10:00 on 20/12/26 is 2 Days Old\r\n" + kLine +
                                "Backup 1 at 21:30 on 19/12/26 is 3 Days Old\r\n");
  const std::string kNeverUsed = "    0    0";
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), ControlRecord(" 4   ") + "20080 540 " + kNeverUsed +
                                                   "20077 1290" + "20078 600 " + "20080 59  " +
                                                   "20080 540 " + kNeverUsed + kNeverUsed +
                                                   kNeverUsed + kNeverUsed + kNeverUsed);
}

// As on Linux: the cursor and the last-run stamp are written before the command, the code's
// own record claims a copy only once the command has ended with status 0.
TEST(WindowsProgramTest, CodeRecordClaimsOnlyACompleteCopy) {
  const std::string kEarlier = " 7600 100 ";
  const std::string kNeverUsed = "    0    0";
  const std::string kToday = " 7613 615 ";
  struct {
    const char* name;
    std::wstring comspec;  // "": the system's cmd.exe
    std::wstring command;
    unsigned long status;
    std::string code_record;
    bool told_on_stderr;
  } cases[] = {
      {"success", L"", L"rem @", 0, kToday, false},
      {"failing command", L"", L"echo @> nul& exit 3", 3, kNeverUsed, true},
      {"command over 124 bytes", L"", L"rem @" + std::wstring(120, L'x'), 5, kEarlier, false},
      {"missing interpreter", L"C:\\nonexistent\\cmd.exe", L"rem @", 5, kEarlier, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("Tavisel.dat"), ControlRecord(" 0   ") + kZeros + kZeros + kEarlier);
    Launched result = RunIn(
        dir, L" " + c.command, "1992-11-03 10:15:00",
        c.comspec.empty() ? SystemComSpec() : std::vector<std::wstring>{L"ComSpec=" + c.comspec});
    EXPECT_EQ(result.status, c.status);
    std::string state = ReadFile(dir.File("Tavisel.dat"));
    EXPECT_EQ(state.substr(0, 20), ControlRecord(" 1   ") + kToday);
    EXPECT_EQ(state.substr(30, 10), c.code_record);
    EXPECT_EQ(Contains(result.errors, "code 1 holds no complete copy"), c.told_on_stderr)
        << result.errors;
    if (c.told_on_stderr) {
      EXPECT_EQ(result.errors,
                "tavisel: the command ended with exit status 3; code 1 holds no complete copy\n");
    }
  }
}

// As on Linux: a template without @, such as a history request without its slash, runs and
// leaves the state file as it was, the rotation and the last run included.
TEST(WindowsProgramTest, TemplateWithoutMarkLeavesTheStateFile) {
  const std::string kCodes = " 7609 60  " + std::string(" 7610 60  ") + "    0    0" + kZeros;
  for (const wchar_t* command : {L"history", L"HISTORY", L"rem no mark"}) {
    SCOPED_TRACE(platform::Narrow(command));
    TempDir dir;
    const std::string before = "v1.1  4   " + std::string(" 7612 600 ") + kCodes;
    WriteFile(dir.File("Tavisel.dat"), before);
    Launched result = RunIn(dir, std::wstring(L" ") + command, "1992-11-03 10:15:00");
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), before);
    EXPECT_EQ(result.errors.rfind(
                  "tavisel: the template has no @, so this run makes no copy behind any code "
                  "and leaves Tavisel.dat as it was\n",
                  0),
              0u)
        << result.errors;
  }
}

// A run ended outright while its command runs (Task Manager, taskkill /F, the scheduler's
// limit) takes its command with it: nothing writes the code's target on unrecorded, and the next
// run of that code finds no other writer.
TEST(WindowsProgramTest, RunEndedOutrightEndsItsCommand) {
  TempDir dir;
  WriteFile(dir.File("Tavisel.dat"), ControlRecord(" 0   "));
  testing_support::Launch launch;
  launch.program = testing_support::ProgramBeside(L"tavisel.exe");
  launch.command_line = L"tavisel \"" + testing_support::ProgramBeside(L"stand_in.exe") + L"\" @";
  launch.environment = testing_support::EnvironmentWithout({L"COMSPEC"});
  for (const std::wstring& entry : SystemComSpec()) launch.environment.push_back(entry);
  launch.environment.push_back(L"TAVISEL_STAND_IN_LOG=" + Widen(dir.File("log")));
  launch.environment.push_back(L"TAVISEL_STAND_IN_WAIT=2000");
  launch.folder = Widen(dir.path);
  launch.kill_when = Widen(dir.File("log"));
  testing_support::Launched killed = testing_support::LaunchAndWait(launch);
  ASSERT_TRUE(killed.started);
  Sleep(3000);
  EXPECT_EQ(ReadFile(dir.File("log")).find("done"), std::string::npos) << ReadFile(dir.File("log"));
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(30, 10), "    0    0");
}

// -C DIR enters the folder before anything else; one that cannot be entered creates nothing.
TEST(WindowsProgramTest, FolderOptionRunsThere) {
  TempDir elsewhere;
  TempDir there;
  Launched run = RunIn(elsewhere, L" -C \"" + Widen(there.path) + L"\" rem @");
  EXPECT_EQ(run.status, 0u) << run.errors;
  EXPECT_EQ(ReadFile(there.File("Tavisel.dat")).substr(0, 10), "v1.1  1   ");
  EXPECT_FALSE(testing_support::Exists(elsewhere.File("Tavisel.dat")));
  Launched refused = RunIn(elsewhere, L" -C missing rem @");
  EXPECT_EQ(refused.status, 2u);
  EXPECT_EQ(refused.errors.rfind("tavisel: cannot enter missing: ", 0), 0u) << refused.errors;
  EXPECT_FALSE(testing_support::Exists(elsewhere.File("Tavisel.dat")));
}

TEST(WindowsProgramTest, CommandOf124BytesRunsAnd125BytesDoesNot) {
  const std::wstring kCommand = L"type nul> ran.txt& rem ";
  std::wstring fits = kCommand + std::wstring(124 - kCommand.size(), L'x');
  TempDir dir;
  Launched run = RunIn(dir, L" " + fits);
  EXPECT_EQ(run.status, 0u) << run.errors;
  EXPECT_TRUE(testing_support::Exists(dir.File("ran.txt")));

  TempDir other;
  WriteFile(other.File("Tavisel.dat"), ControlRecord(" 0   "));
  Launched too_long = RunIn(other, L" " + fits + L"y");
  EXPECT_EQ(too_long.status, 5u);
  EXPECT_FALSE(testing_support::Exists(other.File("ran.txt")));
  EXPECT_TRUE(Contains(too_long.output, "\r\nIllegal function call in module TAVISEL  at "));
  EXPECT_EQ(too_long.errors, "tavisel: the command is 125 bytes; at most 124 fit\n");
}

TEST(WindowsProgramTest, StateFileHeldWithoutSharingIsPermissionDenied) {
  TempDir dir;
  HANDLE holder = CreateFileW(Widen(dir.File("Tavisel.dat")).c_str(), GENERIC_READ | GENERIC_WRITE,
                              0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  for (const wchar_t* arguments : {L"", L" rem @", L" --check 36h"}) {
    Launched result = RunIn(dir, arguments);
    bool check = std::wstring(arguments) == L" --check 36h";
    EXPECT_EQ(result.status, check ? 3u : 70u) << result.output;
    if (!check) {
      EXPECT_EQ(result.output.substr(0, 42), "\r\nPermission denied in module TAVISEL  at ");
    }
    EXPECT_EQ(result.errors.substr(0, 22), "tavisel: Tavisel.dat: ") << result.errors;
  }
  CloseHandle(holder);
}

// The program holding a lock is this test, through the same platform layer. Held file lock:
// the run fails before it writes anything. Held lock of code 1, as a run whose command still
// writes it holds it: the run fails before its command starts, its position 1 used and the
// code's record left alone.
TEST(WindowsProgramTest, LockHeldElsewhereFailsTheRun) {
  struct {
    bool code_lock;
    std::string errors;
    std::string file;
  } cases[] = {
      {false, "tavisel: Tavisel.dat: another program holds its lock\n", ControlRecord(" 0   ")},
      {true,
       "tavisel: Tavisel.dat: code 1 is in use by another run's command; position 1 is passed "
       "over\n",
       ControlRecord(" 1   ") + " 7613 615 "},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // A rotation that has begun, so that the run tells of no new one.
    WriteFile(dir.File("Tavisel.dat"), ControlRecord(" 0   "));
    platform::FileHandle held;
    ASSERT_EQ(platform::OpenSharedFile(dir.File("Tavisel.dat").c_str(), &held).error, 0);
    platform::LockState state = platform::LockState::kHeldElsewhere;
    platform::Outcome locked =
        c.code_lock ? platform::LockCode(&held, dir.File("Tavisel.dat").c_str(), 1, &state)
                    : platform::LockFile(held, 0, &state);
    ASSERT_EQ(locked.error, 0);
    ASSERT_EQ(state, platform::LockState::kLocked);
    Launched result = RunIn(dir, L" rem @", "1992-11-03 10:15:00");
    EXPECT_EQ(result.status, 70u);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), c.file);
    platform::CloseFile(held);
    Launched next = RunIn(dir, L" rem @", "1992-11-03 10:15:00");
    EXPECT_EQ(next.status, 0u) << next.errors;
  }
}

// The stamp goes only to the file whose record was cleared: a command that renamed it leaves
// it as it was, and the run fails.
TEST(WindowsProgramTest, StampIsNotWrittenToARenamedFile) {
  TempDir dir;
  WriteFile(dir.File("Tavisel.dat"), ControlRecord(" 0   "));
  Launched result = RunIn(dir, L" rename Tavisel.dat archive.dat & rem @", "1992-11-03 10:15:00");
  EXPECT_EQ(result.status, 53u) << result.errors;
  EXPECT_EQ(result.errors,
            "tavisel: Tavisel.dat: removed, renamed or replaced while the command ran; the copy "
            "with code 1 was made but could not be recorded\n");
  EXPECT_EQ(ReadFile(dir.File("archive.dat")),
            ControlRecord(" 1   ") + " 7613 615 " + kZeros + "    0    0");
  EXPECT_EQ(GetFileAttributesW(Widen(dir.File("Tavisel.dat")).c_str()), INVALID_FILE_ATTRIBUTES);
}

// Windows spells the name ComSpec and reads names in any case: every spelling is taken (the
// interpreter it names is the one that fails to start); without one, the system's cmd.exe runs.
TEST(WindowsProgramTest, ComSpecInAnyCaseAndTheSystemInterpreterWithout) {
  for (const wchar_t* name : {L"ComSpec", L"COMSPEC", L"comspec"}) {
    TempDir dir;
    Launched result =
        RunIn(dir, L" rem @", "", {std::wstring(name) + L"=C:\\nonexistent\\interpreter.exe"});
    EXPECT_EQ(result.status, 5u) << name;
    EXPECT_TRUE(Contains(
        result.errors, "tavisel: cannot start the interpreter C:\\nonexistent\\interpreter.exe: "))
        << result.errors;
  }
  TempDir dir;
  Launched result = RunIn(dir, L" type nul> ran-@.txt", "", {});
  EXPECT_EQ(result.status, 0u) << result.errors;
  EXPECT_TRUE(testing_support::Exists(dir.File("ran-1.txt")));
}

// cmd leaves the blank before a redirection or a pipe on the command line: "/HISTORY " is
// the report, not a command, and /? is the help in Windows terms; neither runs anything.
TEST(WindowsProgramTest, HistoryWithATrailingBlankAndSlashQuestion) {
  TempDir dir;
  Launched history = RunIn(dir, L" /history  ", "", {L"COMSPEC=C:\\nonexistent\\cmd.exe"});
  EXPECT_EQ(history.status, 0u);
  EXPECT_EQ(history.output.substr(0, kBanner.size()), kBanner);
  EXPECT_FALSE(Contains(history.output, "Command is")) << history.output;
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(0, 20), std::string(20, '\0'));

  TempDir other;
  Launched help = RunIn(other, L" /? ");
  EXPECT_EQ(help.status, 0u);
  EXPECT_EQ(help.output, HelpText());
  EXPECT_TRUE(Contains(help.output, "through %COMSPEC% /D /S /C ")) << help.output;
  EXPECT_FALSE(Contains(help.output, "/bin/sh")) << help.output;
  EXPECT_FALSE(testing_support::Exists(other.File("Tavisel.dat")));
}

// A word that starts with / is an option on Windows: first in the template, anything but
// /HISTORY and /? alone is a usage error that writes and runs nothing, mistyped or quoted.
TEST(WindowsProgramTest, SlashWordsOtherThanHistoryAndHelpAreUsageErrors) {
  const std::string kState = ControlRecord(" 4   ") + " 7612 600 ";
  const struct {
    const wchar_t* arguments;
    const char* word;
  } cases[] = {
      {L" /h", "/h"},
      {L" /list", "/list"},
      {L" /check 36h", "/check"},
      {L" /HISTROY", "/HISTROY"},
      {L" /history now", "/history"},
      {L" \"/HISTORY\" @", "/HISTORY"},
      {L" /? x", "/?"},
      {L" -C . /hist", "/hist"},
      {L" -n /HISTORY", "/HISTORY"},
      {L" -- /copy @", "/copy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.arguments));
    TempDir dir;
    WriteFile(dir.File("Tavisel.dat"), kState);
    Launched result = RunIn(dir, c.arguments, "", {L"COMSPEC=C:\\nonexistent\\cmd.exe"});
    EXPECT_EQ(result.status, 2u);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, std::string("tavisel: '") + c.word +
                                 "' cannot start a template: options start with -, and /HISTORY "
                                 "and /? go alone\ntavisel: see 'tavisel --help'\n");
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kState);
  }
}

// /HISTORY is the report however cmd hands it over: in any case, with blanks after it, in
// quotes; nothing runs and the rotation stays.
TEST(WindowsProgramTest, HistoryWordInQuotesOrWithBlanksIsTheReport) {
  const std::string kState = ControlRecord(" 4   ") + " 7612 600 ";
  for (const wchar_t* arguments :
       {L" /history", L" \"/HISTORY\"", L" \"/History \"  ", L" -C . /HISTORY"}) {
    SCOPED_TRACE(Narrow(arguments));
    TempDir dir;
    WriteFile(dir.File("Tavisel.dat"), kState);
    Launched result =
        RunIn(dir, arguments, "1992-11-03 10:15:00", {L"COMSPEC=C:\\nonexistent\\cmd.exe"});
    EXPECT_EQ(result.status, 0u) << result.errors;
    EXPECT_EQ(result.output, kBanner + std::string("Last Code was at 10:00 on 02/11/92\r\n\r\n"));
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(0, 20), kState);
  }
}

// cmd gets the command inside one added pair of quotes after /S, and takes off only that pair:
// a program path in quotes, with blanks, at the start of the template runs.
TEST(WindowsProgramTest, LeadingQuotedProgramPathWithBlanksRuns) {
  TempDir dir;
  ASSERT_TRUE(CreateDirectoryW(Widen(dir.File("My Tool")).c_str(), nullptr));
  WriteFile(dir.File("My Tool\\my copy.cmd"), "@echo %*> \"%~dp0args-%2.txt\"\r\n");
  std::string program = "\"" + dir.File("My Tool\\my copy.cmd") + "\"";
  Launched run = RunIn(dir, L" " + Widen(program) + L" \"C:\\My Documents\" @ /e");
  EXPECT_EQ(run.status, 0u) << run.output << run.errors;
  EXPECT_TRUE(Contains(run.output, program + " \"C:\\My Documents\" 1 /e")) << run.output;
  EXPECT_EQ(ReadFile(dir.File("My Tool\\args-1.txt")), "\"C:\\My Documents\" 1 /e\r\n");
}

// Started without a cmd that reads its line first (a task that runs tavisel.exe itself, a
// shortcut), the template takes & as it is; a caret reaches the command's own cmd, which makes
// it a plain & among the command's words: here echo's, into the file.
TEST(WindowsProgramTest, TemplateStartedWithoutCmdTakesNoCaret) {
  TempDir dir;
  Launched plain = RunIn(dir, L" echo @& type nul> ran-@.txt");
  EXPECT_EQ(plain.status, 0u) << plain.errors;
  EXPECT_TRUE(Contains(plain.output, "Command is \"echo 1& type nul> ran-1.txt\"\r\n1\r\n"))
      << plain.output;
  EXPECT_EQ(ReadFile(dir.File("ran-1.txt")), "");

  Launched caret = RunIn(dir, L" echo @^& type nul> ran-@.txt");
  EXPECT_EQ(caret.status, 0u) << caret.errors;
  EXPECT_TRUE(Contains(caret.output, "Command is \"echo 2^& type nul> ran-2.txt\"\r\n"))
      << caret.output;
  EXPECT_EQ(ReadFile(dir.File("ran-2.txt")), "2& type nul\r\n");
}

// An empty COMSPEC names no program: the system's cmd.exe runs the command.
TEST(WindowsProgramTest, EmptyComSpecRunsTheSystemInterpreter) {
  TempDir dir;
  Launched run = RunIn(dir, L" type nul> ran-@.txt", "", {L"COMSPEC="});
  EXPECT_EQ(run.status, 0u) << run.errors;
  EXPECT_TRUE(testing_support::Exists(dir.File("ran-1.txt")));
}

// A holder that lets others only read: the usage screen and the history report read the file;
// a backup run's first write fails as the holder's share does.
TEST(WindowsProgramTest, HolderThatSharesReadingLeavesTheReadingModes) {
  TempDir dir;
  WriteFile(dir.File("Tavisel.dat"), "v1.1  3   ");
  HANDLE holder =
      CreateFileW(Widen(dir.File("Tavisel.dat")).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  Launched usage = RunIn(dir, L"");
  EXPECT_EQ(usage.status, 0u) << usage.output << usage.errors;
  EXPECT_EQ(usage.output, kBanner + kUsage);
  Launched run = RunIn(dir, L" rem @");
  EXPECT_EQ(run.status, 70u) << run.output;
  EXPECT_TRUE(Contains(run.output, "\r\nPermission denied in module TAVISEL  at ")) << run.output;
  CloseHandle(holder);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), "v1.1  3   ");
}

// The line as typed: double blanks, quotes and a trailing blank reach the echo and the
// interpreter unchanged, also after option words.
TEST(WindowsProgramTest, CommandLineArrivesAsTyped) {
  TempDir dir;
  Launched run = RunIn(dir, L"  echo \"a  b\"  @ x\"y  z\" ");
  EXPECT_TRUE(Contains(run.output,
                       "Command is \"echo \"a  b\"  1 x\"y  z\" \"\r\n"
                       "\"a  b\"  1 x\"y  z\" \r\n"))
      << run.output;

  Launched dry = RunIn(dir, L" -n  --   -x  \"@\"  ");
  EXPECT_EQ(dry.status, 0u);
  EXPECT_TRUE(Contains(dry.output, "Command is \"-x  \"2\"  \"\r\n")) << dry.output;
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(0, 10), ControlRecord(" 1   "));
}

// The text goes from the UTF-16 command line to the interpreter as the same characters, those
// of no 8-bit code page too. Without a console, the echo to a file or pipe is in the OEM code
// page, and a character that it lacks shows as the system's conversion makes it.
TEST(WindowsProgramTest, CharactersOutsideAsciiAreRunUnchangedAndEchoedInTheOemCodePage) {
  TempDir dir;
  Launched run = RunIn(dir, L" type nul> caf\u00E9-@.txt& type nul> \u0434\u043E\u043C-@.txt");
  EXPECT_EQ(run.status, 0u) << run.errors;
  // In code pages 437 and 850, the OEM code pages of English and Western European systems
  // (wine's is 437), é is 0x82 and Cyrillic has no letters.
  EXPECT_TRUE(Contains(run.output, "Command is \"type nul> caf\x82-1.txt& type nul> ?\?\?-1.txt\""))
      << run.output;
  EXPECT_NE(GetFileAttributesW(Widen(dir.path + "\\caf\xC3\xA9-1.txt").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(Widen(dir.path + "\\\xD0\xB4\xD0\xBE\xD0\xBC-1.txt").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

// --list and --pick give the ages and dates that they give on Linux (January, so that no
// change to or from summer time lies between, whatever the zone), leave the file as it was,
// and give 3 where there is no file, creating none.
TEST(WindowsProgramTest, ListAndPickReadTheCopiesOnly) {
  TempDir dir;
  const std::string file = "v1.1  17  20108 540 20108 540 20107 144020090 0   " + kZeros;
  WriteFile(dir.File("Tavisel.dat"), file);
  const struct {
    const wchar_t* arguments;
    std::string output;
  } cases[] = {
      {L" --list",
       "0\t2027-01-19T09:00\t75\n1\t2027-01-19T00:00\t615\n2\t2027-01-01T00:00\t26535\n"},
      {L" --pick 0", "0\n"},
      {L" --pick 3d", "2\n"},
      {L" --pick 2027-01-18", "1\n"},
      {L" --pick 2027-01-19T08:59", "1\n"},
  };
  for (const auto& c : cases) {
    Launched result = RunIn(dir, c.arguments, "2027-01-19 10:15:00");
    EXPECT_EQ(result.output, c.output) << Narrow(c.arguments);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.status, 0u);
  }
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), file);
  TempDir empty;
  Launched missing = RunIn(empty, L" --list", "2027-01-19 10:15:00");
  EXPECT_EQ(missing.output, "");
  EXPECT_TRUE(Contains(missing.errors, "tavisel: no Tavisel.dat in ")) << missing.errors;
  EXPECT_EQ(missing.status, 3u);
  EXPECT_FALSE(testing_support::Exists(empty.File("Tavisel.dat")));
}

}  // namespace
