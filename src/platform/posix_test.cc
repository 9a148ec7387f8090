// The POSIX platform where POSIX systems differ from the design's: signals the caller set, a
// terminal's modes and process groups, a file-size limit, FIFOs and links in the file's place,
// missing standard streams and read-only files; mostly through the real binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/outcome.h"
#include "testing/binary.h"
#include "testing/process.h"

namespace {

using testing_support::ControlRecord;
using testing_support::kBanner;
using testing_support::kFirstRunFile;
using testing_support::kNobody;
using testing_support::kZeros;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::StdoutTarget;
using testing_support::TempDir;
using testing_support::TerminalStep;
using testing_support::WriteFile;

RunOptions BackupRun(const std::string& command = "echo @ > ran") {
  RunOptions options;
  options.args = {command};
  options.env = {"COMSPEC=/bin/sh"};
  options.clock = "1992-11-03 10:15:00";
  return options;
}

// The signals among `candidates` in one of the kernel's masks that the command showed
// ("SigIgn", "SigBlk").
std::set<int> InTheCommandsMask(const RunResult& result, const std::string& mask_name,
                                const std::vector<int>& candidates) {
  size_t at = result.output.find(mask_name + ":\t");
  std::set<int> found;
  if (at == std::string::npos) return found;
  unsigned long long mask = std::stoull(result.output.substr(at + 8, 16), nullptr, 16);
  for (int signal_number : candidates) {
    if ((mask >> (signal_number - 1)) & 1) found.insert(signal_number);
  }
  return found;
}

// As system(3) does: the command finds ignored exactly what the caller left ignored, whatever
// the program itself ignores while it runs.
TEST(PosixTest, CommandKeepsTheSignalsTheCallerIgnored) {
  const std::vector<int> kPassedOn = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP};
  const std::vector<std::vector<int>> cases = {
      {},
      {SIGINT, SIGQUIT},
      {SIGPIPE},
      {SIGXFSZ},
      {SIGHUP},
      {SIGTERM},
      {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP}};
  for (const std::vector<int>& ignored : cases) {
    SCOPED_TRACE(ignored.size());
    TempDir dir;
    RunOptions options = BackupRun("grep SigIgn /proc/self/status");
    options.ignored_signals = ignored;
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(InTheCommandsMask(result, "SigIgn", kPassedOn),
              std::set<int>(ignored.begin(), ignored.end()))
        << result.output;
  }
}

// As system(3) does: the interpreter starts with the signals blocked that the caller blocked,
// and with no other, whatever the program holds back while it starts the command. Shown through
// bash, which keeps the mask it was given (dash clears it).
TEST(PosixTest, CommandGetsTheCallersSignalMask) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "needs /bin/bash";
  const std::vector<int> kCandidates = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM};
  const std::vector<std::vector<int>> cases = {{}, {SIGUSR1}, {SIGTERM, SIGHUP}};
  for (const std::vector<int>& blocked : cases) {
    SCOPED_TRACE(blocked.size());
    TempDir dir;
    RunOptions options = BackupRun("grep SigBlk /proc/self/status");
    options.env = {"COMSPEC=/bin/bash"};
    options.blocked_signals = blocked;
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(InTheCommandsMask(result, "SigBlk", kCandidates),
              std::set<int>(blocked.begin(), blocked.end()))
        << result.output;
  }
}

TEST(PosixTest, IgnoredChildSignalKeepsTheCommandsStatus) {
  TempDir dir;
  RunOptions options = BackupRun("exit 3");
  options.ignored_signals = {SIGCHLD};
  EXPECT_EQ(RunTavisel(dir.path, options).status, 3);
}

// A write that the limit cuts short stores part of a record; the file is put back to whole
// records and the run fails with "Disk full" instead of being killed by the limit.
TEST(PosixTest, FileSizeLimitFailsTheWriteAndKeepsWholeRecords) {
  const std::string kCutShort = "only 5 of a record's 10 bytes could be written";
  const std::string kFirstTwoRecords = kFirstRunFile.substr(0, 20);
  // A rotation that has begun, so that no new one is told of.
  const std::string kBegun = ControlRecord(" 0   ");
  std::string reset_report = kBegun + kZeros;
  for (int i = 0; i < 9; ++i) reset_report += "    0    0";
  struct {
    const char* name;
    std::vector<std::string> args;
    long limit;
    std::string file;
    std::string reason;
  } cases[] = {
      {"a record across the limit", {"echo @ > ran"}, 35, kFirstTwoRecords, kCutShort},
      {"a record at the limit", {"echo @ > ran"}, 30, kFirstTwoRecords, "File too large"},
      {"the last reset of a history report", {"/HISTORY"}, 115, reset_report, kCutShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("Tavisel.dat"), kBegun);
    RunOptions options = BackupRun();
    options.args = c.args;
    options.file_size_limit = c.limit;
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.status, 61);
    EXPECT_NE(result.output.find("\r\nDisk full in module TAVISEL  at address "),
              std::string::npos);
    EXPECT_EQ(result.errors, "tavisel: Tavisel.dat: " + c.reason + "\n");
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), c.file);
    EXPECT_FALSE(testing_support::Exists(dir.File("ran")));
  }
}

TEST(PosixTest, FileSizeLimitOnTheOutputOnlyLosesOutput) {
  TempDir dir;
  TempDir out_dir;
  RunOptions options = BackupRun();
  options.file_size_limit = 60;
  options.stdout_to = {StdoutTarget::kFile, out_dir.File("out")};
  WriteFile(options.stdout_to.path, "");
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(options.stdout_to.path),
            (kBanner + std::string("Last Code was at 00:00 on 01/01/72\r\n")).substr(0, 60));
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kFirstRunFile);
  EXPECT_EQ(ReadFile(dir.File("ran")), "1\n");
}

// A failing run on a terminal, inside a shell that afterwards shows its status and the
// terminal's modes. The signals that end a program reach the program only: the shell ignores
// them.
RunOptions FailingRunInAShell(const TempDir& dir, const std::string& after) {
  const std::string kSignals = "TERM HUP USR1 ALRM XCPU";
  std::filesystem::create_directory(dir.File("Tavisel.dat"));
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {
      "-c",
      "trap '' " + kSignals + "; (trap - " + kSignals + "; exec \"$0\"); echo status=$?; " + after,
      TAVISEL_BINARY};
  return options;
}

// Whatever ends the key prompt, the program ends with its error number and leaves the terminal
// as it found it: a key, or any signal that would end the program. Stopped, then continued
// after a shell put its own modes back, the prompt still takes one key.
TEST(PosixTest, KeyPromptAlwaysRestoresTheTerminal) {
  const std::string kPrompt = "Hit any key to return to system";
  struct {
    const char* name;
    std::vector<TerminalStep> steps;
  } cases[] = {
      {"a key", {{kPrompt, "x", 0}}},
      {"Ctrl-C", {{kPrompt, "\x03", 0}}},
      {"Ctrl-\\", {{kPrompt, "\x1c", 0}}},
      {"SIGTERM", {{kPrompt, "", SIGTERM}}},
      {"SIGHUP", {{kPrompt, "", SIGHUP}}},
      {"SIGUSR1", {{kPrompt, "", SIGUSR1}}},
      {"SIGALRM", {{kPrompt, "", SIGALRM}}},
      {"SIGXCPU", {{kPrompt, "", SIGXCPU}}},
      {"stopped and continued",
       {{kPrompt, "", SIGSTOP, 400, true}, {kPrompt, "", SIGCONT}, {kPrompt, "x", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunResult result =
        testing_support::RunOnTerminal(dir.path, FailingRunInAShell(dir, "stty -a"), c.steps);
    size_t status = result.output.find("status=");
    ASSERT_NE(status, std::string::npos) << result.output;
    std::string after = result.output.substr(status);
    EXPECT_EQ(after.compare(0, 9, "status=75"), 0) << after;
    EXPECT_NE(after.find("icanon"), std::string::npos) << after;
    for (const char* mode_off : {"-isig", "-icanon", "-echo "}) {
      EXPECT_EQ(after.find(mode_off), std::string::npos) << mode_off << "\n" << after;
    }
  }
}

// The line end that follows the key goes out before the program ends, so that the shell's
// prompt starts a line of its own.
TEST(PosixTest, KeyPromptEndsItsLineAfterTheKey) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("Tavisel.dat"));
  RunResult result = testing_support::RunOnTerminal(dir.path, RunOptions{},
                                                    {{"Hit any key to return to system", "x", 0}});
  EXPECT_EQ(result.status, 75);
  const std::string kPrompt = "Hit any key to return to system";
  size_t at = result.output.rfind(kPrompt);
  ASSERT_NE(at, std::string::npos) << result.output;
  std::string after = result.output.substr(at + kPrompt.size());
  EXPECT_TRUE(after == "\r\n" || after == "\r\r\n") << after;
}

// A terminal that hangs up at the prompt ends the wait as a key would, and the program ends with
// its report's status, though the hang-up sends SIGHUP more than once (to the terminal's
// foreground and, as its shell leaves, again): alone on the terminal, and inside a shell that
// outlives the terminal and notes the status.
TEST(PosixTest, KeyPromptOnATerminalThatHangsUpEndsWithTheReportsStatus) {
  const std::vector<TerminalStep> kHangUp = {
      {"Hit any key to return to system", "", 0, 400, false, true}};
  TempDir alone;
  std::filesystem::create_directory(alone.File("Tavisel.dat"));
  EXPECT_EQ(testing_support::RunOnTerminal(alone.path, RunOptions{}, kHangUp).status, 75);
  TempDir dir;
  RunOptions in_a_shell = FailingRunInAShell(dir, "");
  in_a_shell.args[1] = "trap '' HUP; (trap - HUP; exec \"$0\"); echo $? >status";
  testing_support::RunOnTerminal(dir.path, in_a_shell, kHangUp);
  for (int tries = 0; tries < 100 && ReadFile(dir.File("status")).empty(); ++tries) usleep(20000);
  EXPECT_EQ(ReadFile(dir.File("status")), "75\n");
}

// A cursor key sends several bytes; none of them is left for the next program to read.
TEST(PosixTest, KeyPromptTakesTheWholeKey) {
  TempDir dir;
  RunOptions options = FailingRunInAShell(dir, "read -r line; echo \"line=[$line]\"");
  RunResult result = testing_support::RunOnTerminal(
      dir.path, options,
      {{"Hit any key to return to system", "\x1b[A", 0}, {"status=75", "X\r", 0}});
  EXPECT_NE(result.output.find("line=[X]"), std::string::npos) << result.output;
}

// In the background of a shell the terminal is not the program's to prompt on or to change.
TEST(PosixTest, NoKeyPromptInTheBackground) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("Tavisel.dat"));
  RunOptions options;
  options.background = true;
  RunResult result = testing_support::RunOnTerminal(dir.path, options, {});
  EXPECT_EQ(result.status, 75);
  EXPECT_NE(result.output.find("Path/File access error in module TAVISEL"), std::string::npos);
  EXPECT_EQ(result.output.find("Hit any key"), std::string::npos);
}

// A FIFO in the state file's place never holds a run up, in any mode.
TEST(PosixTest, FifoInTheStateFilesPlaceFailsAtOnce) {
  struct {
    const char* name;
    int mode;
    bool another_users;
  } fifos[] = {{"own, read-only", 0444, false},
               {"own, read-write", 0644, false},
               {"another user's", 0644, true}};
  const std::vector<std::vector<std::string>> modes = {{}, {"/HISTORY"}, {"echo @ > ran"}};
  for (const auto& fifo : fifos) {
    for (const std::vector<std::string>& args : modes) {
      SCOPED_TRACE(std::string(fifo.name) + (args.empty() ? "" : " " + args[0]));
      TempDir dir;
      std::filesystem::permissions(dir.path, std::filesystem::perms(0755));
      testing_support::MakeFifo(dir.File("Tavisel.dat"), fifo.mode);
      RunOptions options = BackupRun();
      options.args = args;
      if (fifo.another_users) options.uid = kNobody;
      RunResult result = RunTavisel(dir.path, options);
      EXPECT_EQ(result.status, 75);
      EXPECT_EQ(result.errors, "tavisel: Tavisel.dat: not a regular file\n");
      EXPECT_FALSE(testing_support::Exists(dir.File("ran")));
    }
  }
}

constexpr char kSharedFolderLink[] =
    "tavisel: Tavisel.dat: a link, in a folder that others may change\n";

// A link is followed only in a folder that no one but the running user may change, and only when
// that user owns it; otherwise nothing is written, through it or anywhere. These folders are the
// running user's own.
TEST(PosixTest, LinksAreFollowedOnlyInTheUsersOwnFolder) {
  const struct {
    int folder_mode;
    bool followed;
  } cases[] = {{0755, true}, {0700, true}, {0775, false}, {0757, false}, {01777, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder_mode);
    TempDir dir;
    TempDir elsewhere;
    std::string target = elsewhere.File("state");
    WriteFile(target, "");
    std::filesystem::create_symlink(target, dir.File("Tavisel.dat"));
    std::filesystem::permissions(dir.path, std::filesystem::perms(c.folder_mode));
    RunResult result = RunTavisel(dir.path, BackupRun());
    std::filesystem::permissions(dir.path, std::filesystem::perms(0700));
    if (c.followed) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(ReadFile(target), kFirstRunFile);
      continue;
    }
    EXPECT_EQ(result.status, 75);
    EXPECT_EQ(result.errors, kSharedFolderLink);
    EXPECT_EQ(ReadFile(target), "");
    EXPECT_FALSE(testing_support::Exists(dir.File("ran")));
  }
}

// Where another user owns the link or the folder, the link is not followed either, dangling or
// not: a link that another user made could make a run as root write any file.
TEST(PosixTest, LinksOfOtherUsersOrInTheirFoldersAreNotFollowed) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "needs root to give links to others";
  constexpr char kOthersLink[] = "tavisel: Tavisel.dat: a link that another user owns\n";
  struct {
    const char* name;
    int folder_mode;
    int folder_owner;
    int link_owner;
    bool dangling;
    const char* refusal;
  } cases[] = {
      {"another user's link, folder all may write", 0777, 0, kNobody, false, kSharedFolderLink},
      {"another user's link, sticky folder", 01777, 0, kNobody, false, kSharedFolderLink},
      {"another user's dangling link", 0777, 0, kNobody, true, kSharedFolderLink},
      {"the folder owner's link, folder only its owner writes", 0755, kNobody, kNobody, false,
       kSharedFolderLink},
      {"the folder owner's link, folder its group writes", 0775, kNobody, kNobody, false,
       kSharedFolderLink},
      {"another user's link, folder only root writes", 0755, 0, kNobody, false, kOthersLink},
      {"the running user's link, another user's folder", 0755, kNobody, 0, false,
       kSharedFolderLink},
      {"the running user's link, folder all may write", 0777, 0, 0, false, kSharedFolderLink},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir elsewhere;
    std::string target = elsewhere.File("precious");
    if (!c.dangling) WriteFile(target, "precious\n");
    std::filesystem::permissions(dir.path, std::filesystem::perms(c.folder_mode));
    testing_support::ChangeOwner(dir.path, c.folder_owner);
    testing_support::MakeLink(target, dir.File("Tavisel.dat"), c.link_owner);
    RunResult result = RunTavisel(dir.path, BackupRun());
    EXPECT_EQ(result.status, 75);
    EXPECT_EQ(result.errors, c.refusal);
    EXPECT_EQ(testing_support::Exists(target), !c.dangling);
    if (!c.dangling) {
      EXPECT_EQ(ReadFile(target), "precious\n");
    }
    EXPECT_FALSE(testing_support::Exists(dir.File("ran")));
  }
}

// A state file that another user owns, in a folder that others may write, may have been planted
// to choose the run's code or to make the check say OK: no mode reads or writes it. Where only
// its owner may write the folder, or the file is the running user's, it is the folder's own.
TEST(PosixTest, StateFileThatAnotherUserPlantedIsRefused) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "needs root to give files to others";
  const std::string kPlanted = ControlRecord(" 13  ") + kZeros + kZeros + " 7613 615 ";
  struct {
    const char* name;
    int folder_mode;
    int file_owner;
    bool refused;
  } cases[] = {
      {"another user's file, folder all may write", 0777, kNobody, true},
      {"another user's file, sticky folder", 01777, kNobody, true},
      {"another user's file, folder its group writes", 0775, kNobody, true},
      {"another user's file, folder only its owner writes", 0755, kNobody, false},
      {"the running user's file, folder all may write", 0777, 0, false},
  };
  const std::vector<std::vector<std::string>> modes = {
      {"echo @ > ran"}, {"/HISTORY"}, {"--check=1d"}, {"--dry-run", "echo @"}};
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args : modes) {
      SCOPED_TRACE(std::string(c.name) + ", " + args[0]);
      TempDir dir;
      std::filesystem::permissions(dir.path, std::filesystem::perms(c.folder_mode));
      WriteFile(dir.File("Tavisel.dat"), kPlanted);
      testing_support::ChangeOwner(dir.File("Tavisel.dat"), c.file_owner);
      RunOptions options = BackupRun();
      options.args = args;
      RunResult result = RunTavisel(dir.path, options);
      bool told = result.errors.find(
                      "Tavisel.dat: a file that another user owns, in a folder "
                      "that others may write\n") != std::string::npos;
      EXPECT_EQ(told, c.refused) << result.errors;
      if (c.refused) {
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kPlanted);
        EXPECT_FALSE(testing_support::Exists(dir.File("ran")));
      }
    }
  }
}

// A second name may be a hard link to a file that the run must not write (where the system lets
// anyone link any file, or as root): where others may change the folder, no mode reads or writes
// a file with more than one name. In the user's own folder their own hard links still work.
TEST(PosixTest, FileWithMoreNamesIsRefusedWhereOthersMayChangeTheFolder) {
  const std::string kPrecious = ControlRecord(" 13  ") + kZeros + kZeros + " 7613 615 ";
  const struct {
    int folder_mode;
    bool refused;
  } cases[] = {{0755, false}, {0775, true}, {0777, true}, {01777, true}};
  const std::vector<std::vector<std::string>> modes = {
      {"echo @ > ran"}, {"/HISTORY"}, {"--check=1d"}, {"--dry-run", "echo @"}, {"--list"}};
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args : modes) {
      SCOPED_TRACE(std::to_string(c.folder_mode) + ", " + args[0]);
      TempDir dir;
      TempDir elsewhere;
      std::string precious = elsewhere.File("precious");
      WriteFile(precious, kPrecious);
      std::filesystem::create_hard_link(precious, dir.File("Tavisel.dat"));
      std::filesystem::permissions(dir.path, std::filesystem::perms(c.folder_mode));
      RunOptions options = BackupRun();
      options.args = args;
      RunResult result = RunTavisel(dir.path, options);
      std::filesystem::permissions(dir.path, std::filesystem::perms(0700));
      bool told = result.errors.find(
                      "tavisel: Tavisel.dat: a file with more than one name, in a "
                      "folder that others may change\n") != std::string::npos;
      EXPECT_EQ(told, c.refused) << result.errors;
      if (!c.refused) continue;
      EXPECT_NE(result.status, 0);
      EXPECT_EQ(ReadFile(precious), kPrecious);
      EXPECT_FALSE(testing_support::Exists(dir.File("ran")));
    }
  }
}

// Another user who may change the folder swaps the state file's name with a link of theirs to
// a file the run must not write, over and over: whichever the name holds when the run opens it,
// the run never writes through the link and the check never reads the file it names. Here the
// folder is the running user's own but its group may write it, which makes it as open to
// others.
TEST(PosixTest, NameSwappedForALinkWhileRunsOpenItNeverReachesTheLinkedFile) {
  const std::string kStale = ControlRecord(" 17  ") + "19989 615 " + "19989 615 ";
  const std::string kFresh = ControlRecord(" 17  ") + "20080 600 " + "20080 600 ";
  TempDir dir;
  TempDir elsewhere;
  std::string linked = elsewhere.File("fresh");
  WriteFile(linked, kFresh);
  WriteFile(dir.File("Tavisel.dat"), kStale);
  // As root the link is another user's, as the attacker's would be.
  testing_support::MakeLink(linked, dir.File("decoy"), kNobody);
  std::filesystem::permissions(dir.path, std::filesystem::perms(0775));
  int swapper = testing_support::StartSwappingNames(dir.File("Tavisel.dat"), dir.File("decoy"));
  // The checks come first, while the real file is stale; the backup runs then stamp it.
  RunOptions check;
  check.args = {"--check", "36h"};
  check.clock = "2026-12-22 10:15:00";
  for (int run = 0; run < 300; ++run) {
    RunResult checked = RunTavisel(dir.path, check);
    EXPECT_NE(checked.status, 0) << checked.output;
  }
  RunOptions backup = BackupRun("true @");
  backup.clock = check.clock;
  std::set<int> statuses;
  for (int run = 0; run < 300; ++run) statuses.insert(RunTavisel(dir.path, backup).status);
  testing_support::StopChild(swapper);
  std::filesystem::permissions(dir.path, std::filesystem::perms(0700));
  EXPECT_EQ(ReadFile(linked), kFresh);
  // The run either used the real file or refused the link; a swap after the command may also
  // leave the stamp unwritten (53).
  for (int status : statuses) EXPECT_TRUE(status == 0 || status == 75 || status == 53) << status;
}

// A block device would take the records into its first blocks: a disk or a partition named in
// the file's place is refused as anything else that is no regular file. A character device
// such as /dev/null stays a state file that keeps nothing.
TEST(PosixTest, BlockDeviceInTheStateFilesPlaceIsRefused) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "needs root to open a block device";
  std::string device;
  for (const char* candidate : {"/dev/loop7", "/dev/loop0"}) {
    if (std::filesystem::is_block_file(candidate)) device = candidate;
  }
  if (device.empty()) GTEST_SKIP() << "no loop device to stand for a disk";
  TempDir dir;
  std::filesystem::create_symlink(device, dir.File("Tavisel.dat"));
  RunResult refused = RunTavisel(dir.path, BackupRun());
  EXPECT_EQ(refused.status, 75);
  EXPECT_EQ(refused.errors, "tavisel: Tavisel.dat: not a regular file\n");
  EXPECT_FALSE(testing_support::Exists(dir.File("ran")));
  // A character device stays allowed. Not /dev/null: a device's locks are shared by every run
  // that opens it, and another test runs on /dev/null at the same time, with the same code.
  TempDir null_dir;
  std::filesystem::create_symlink("/dev/zero", null_dir.File("Tavisel.dat"));
  RunResult kept = RunTavisel(null_dir.path, BackupRun());
  EXPECT_EQ(kept.status, 0) << kept.errors;
  EXPECT_EQ(ReadFile(null_dir.File("ran")), "1\n");
}

// Where the standard streams are closed and /dev/null cannot stand in for them (a bare
// chroot or container), the state file must still never take their descriptors: the screens
// would be written into it.
TEST(PosixTest, StateFileNeverTakesAStandardStream) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  auto open_without_streams = [&] {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    platform::FileHandle shared;
    platform::FileHandle reading;
    bool missing = true;
    bool opened = platform::OpenSharedFile(path.c_str(), &shared).error == 0 &&
                  platform::OpenFileForReading(path.c_str(), &reading, &missing).error == 0;
    return opened && shared.value > STDERR_FILENO && reading.value > STDERR_FILENO ? 0 : 1;
  };
  EXPECT_EQ(testing_support::WaitForChild(testing_support::RunInChild(open_without_streams)), 0);
}

// A file opened read-only because read-write access was refused fails its writes with the
// error of that refusal, not with the closed access's EBADF: on a read-only file system that is
// "Permission denied" (70), as the errno table says, with the system's reason.
TEST(PosixTest, WriteToAFileOpenedNarrowerFailsWithTheRefusal) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  WriteFile(path, ControlRecord(" 17  "));
  struct {
    int refusal;
    int error;
    const char* reason;
  } cases[] = {{EROFS, 70, "Read-only file system"}, {EACCES, 75, "Permission denied"}};
  for (const auto& c : cases) {
    platform::FileHandle handle;
    handle.value = open(path.c_str(), O_RDONLY);
    handle.refusal = c.refusal;
    size_t put = 1;
    platform::Outcome outcome = platform::WriteAt(handle, 0, "0123456789", 10, &put);
    EXPECT_EQ(outcome.error, c.error) << c.reason;
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(put, 0u);
    platform::CloseFile(handle);
  }
  EXPECT_EQ(ReadFile(path), ControlRecord(" 17  "));
}

// The open keeps the refusal: a user who may only read gets the refusal's reason at the first
// write, and one who may only write gets it at the first read.
TEST(PosixTest, OpenKeepsWhyReadWriteAccessWasRefused) {
  for (int mode : {0444, 0200}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    std::string path = dir.File("Tavisel.dat");
    WriteFile(path, ControlRecord(" 17  "));
    std::filesystem::permissions(path, std::filesystem::perms(mode));
    testing_support::ChangeOwner(path, kNobody);
    std::filesystem::permissions(dir.path, std::filesystem::perms(0755));
    RunOptions options;
    options.args = {"/HISTORY"};
    options.uid = kNobody;
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.status, 75);
    EXPECT_EQ(result.errors, "tavisel: Tavisel.dat: Permission denied\n");
  }
}

}  // namespace
