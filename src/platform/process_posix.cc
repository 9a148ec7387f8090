#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <vector>

#include "error_number.h"
#include "platform/flush.h"
#include "platform/process.h"
#include "platform/shell_words.h"

extern char** environ;

namespace platform {
namespace {

// The signals that the program ignores from its start; the command gets them as the caller
// left them, at their defaults or ignored where the caller had them ignored.
constexpr int kIgnoredWhileRunning[] = {SIGPIPE, SIGXFSZ};

sigset_t g_ignored_at_start;

// Ignores the signal from now on, as signal() would, and tells in the same call whether it was
// ignored before.
bool IgnoreNow(int signal_number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ignore.sa_flags = SA_RESTART;
  sigemptyset(&ignore.sa_mask);
  sigaddset(&ignore.sa_mask, signal_number);
  struct sigaction earlier {};
  sigaction(signal_number, &ignore, &earlier);
  return earlier.sa_handler == SIG_IGN;
}

}  // namespace

void PrepareProcess() {
  // Started with a standard stream closed, a file the program opens could take its descriptor
  // and the screens would be written into it. The lowest free descriptor is the missing stream
  // itself, as the lower ones are open by then. One poll asks after all three: it marks a
  // closed one POLLNVAL.
  struct pollfd streams[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  bool polled = poll(streams, std::size(streams), 0) >= 0;
  for (const struct pollfd& stream : streams) {
    bool closed =
        polled ? (stream.revents & POLLNVAL) != 0 : fcntl(stream.fd, F_GETFD) < 0 && errno == EBADF;
    if (closed) open("/dev/null", stream.fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
  // A closed pipe on standard output must not stop the run before its command is started, and
  // a file-size limit must make a write fail, not end the program without a report.
  sigemptyset(&g_ignored_at_start);
  for (int signal_number : kIgnoredWhileRunning) {
    if (IgnoreNow(signal_number)) sigaddset(&g_ignored_at_start, signal_number);
  }
}

std::string CommandText(int argc, char** argv, int first) {
  return JoinShellWords(argv + first, static_cast<size_t>(argc - first));
}

namespace {

const char* InterpreterPath() {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (strncmp(*entry, "COMSPEC=", 8) == 0) return *entry + 8;
  }
  return "/bin/sh";
}

// The signals that ask the program to end while its command runs: they go on to the command,
// which ends (or not) as its own settings say, and the program waits for it.
constexpr int kPassedToTheCommand[] = {SIGTERM, SIGHUP};

volatile sig_atomic_t g_command_pid = 0;
volatile sig_atomic_t g_command_leads_group = 0;
volatile sig_atomic_t g_passed_on = 0;

// To a command in a process group of its own, the signal goes to every process of it, so that
// none writes on after the run has ended.
void PassToTheCommand(int signal_number) {
  int err = errno;
  if (g_passed_on == 0) g_passed_on = signal_number;
  pid_t pid = static_cast<pid_t>(g_command_pid);
  if (pid > 0) kill(g_command_leads_group ? -pid : pid, signal_number);
  errno = err;
}

// In the foreground of a terminal the command stays in the terminal's process group, as with
// system(3), so that the keys that interrupt or stop a job reach it.
bool InTerminalForeground() {
  pid_t own = getpgrp();
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (tcgetpgrp(fd) == own) return true;
  }
  return false;
}

// The signals whose settings the program changes while it waits.
constexpr int kSettledSignals[] = {SIGINT, SIGQUIT, SIGCHLD, SIGTERM, SIGHUP};

using Handler = void (*)(int);

// The interrupt keys are for the command, as with system(3); a SIGCHLD that the caller ignored
// would take the command's status away; an end asked of the program goes on to the command.
Handler WhileWaiting(int signal_number) {
  if (signal_number == SIGINT || signal_number == SIGQUIT) return SIG_IGN;
  if (signal_number == SIGCHLD) return SIG_DFL;
  return PassToTheCommand;
}

struct WaitSettings {
  struct sigaction saved[std::size(kSettledSignals)];
  sigset_t caller_mask;
  sigset_t ignored;  // of the settled signals, those that the caller ignored
};

// The signals to pass on are held back until the command's process is known, so that none is
// lost between its start and the wait. One the caller ignored gets its setting back, in that
// time: the end it asks for is not for the command either.
void SettleForTheWait(WaitSettings* settings) {
  g_command_pid = 0;
  g_passed_on = 0;
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : kPassedToTheCommand) sigaddset(&held, signal_number);
  sigprocmask(SIG_BLOCK, &held, &settings->caller_mask);
  sigemptyset(&settings->ignored);
  for (size_t i = 0; i < std::size(kSettledSignals); ++i) {
    int signal_number = kSettledSignals[i];
    struct sigaction action {};
    action.sa_handler = WhileWaiting(signal_number);
    action.sa_mask = held;
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, &settings->saved[i]);
    if (settings->saved[i].sa_handler != SIG_IGN) continue;
    sigaddset(&settings->ignored, signal_number);
    if (sigismember(&held, signal_number)) sigaction(signal_number, &settings->saved[i], nullptr);
  }
}

// A signal that came after the command ended still counts, until the caller's settings are back.
void Unsettle(const WaitSettings& settings) {
  sigprocmask(SIG_SETMASK, &settings.caller_mask, nullptr);
  for (size_t i = 0; i < std::size(kSettledSignals); ++i) {
    sigaction(kSettledSignals[i], &settings.saved[i], nullptr);
  }
}

// As system(3) does, the command gets what the caller left: the signals at their defaults
// unless the caller ignored them, and the caller's mask of blocked signals.
void PassOnSignals(posix_spawnattr_t* attr, const WaitSettings& settings) {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : kIgnoredWhileRunning) {
    if (!sigismember(&g_ignored_at_start, signal_number)) sigaddset(&defaults, signal_number);
  }
  // SIGCHLD stands at its default while the program waits, and the command gets it so.
  for (int signal_number : kSettledSignals) {
    if (signal_number != SIGCHLD && !sigismember(&settings.ignored, signal_number)) {
      sigaddset(&defaults, signal_number);
    }
  }
  posix_spawnattr_setsigdefault(attr, &defaults);
  posix_spawnattr_setsigmask(attr, &settings.caller_mask);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  // Out of a terminal's foreground (cron, a service, a background job) the command leads a
  // process group of its own, which a signal to end the run reaches whole.
  g_command_leads_group = !InTerminalForeground();
  if (g_command_leads_group) {
    posix_spawnattr_setpgroup(attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(attr, flags);
}

// A command that begins with - or + would be read as the shell's own options; every other
// command keeps "-c" and the command alone, for interpreters that know no "--".
std::vector<std::string> InterpreterArguments(const char* path, const std::string& command) {
  std::vector<std::string> words = {path, "-c"};
  if (!command.empty() && (command[0] == '-' || command[0] == '+')) words.push_back("--");
  words.push_back(command);
  return words;
}

// Waits for the child to end and takes its status: its exit status, 128 plus the signal that
// ended it. It is taken only once the child has ended, so that until then a signal passed on
// reaches the child and never another process of the same number. Gives errno, or 0.
int WaitFor(pid_t pid, int* exit_status) {
  siginfo_t ended{};
  int status = 0;
  while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return errno;
  }
  g_command_pid = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  *exit_status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return 0;
}

Outcome StartFailed(const char* path, int err) {
  return {err == ENOMEM || err == EAGAIN ? kOutOfMemory : kIllegalFunctionCall,
          std::string("cannot start the interpreter ") + path + ": " + strerror(err)};
}

}  // namespace

// The shell runs a command in any folder that the program could enter.
Outcome CommandFolderRefusal() { return {}; }

Outcome RunInterpreter(const std::string& command, CommandEnd* end) {
  SendBeforeSeen();
  const char* path = InterpreterPath();
  WaitSettings settings;
  SettleForTheWait(&settings);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  PassOnSignals(&attr, settings);
  std::vector<std::string> words = InterpreterArguments(path, command);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawn(&pid, path, nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  *end = CommandEnd{};
  end->started = err == 0;
  if (end->started) {
    g_command_pid = pid;
    sigprocmask(SIG_SETMASK, &settings.caller_mask, nullptr);
    err = WaitFor(pid, &end->exit_status);
  }
  Unsettle(settings);
  end->passed_on = g_passed_on;
  if (!end->started) return StartFailed(path, err);
  if (err == 0) return {};
  // Without the status nothing tells that the copy is whole.
  return {kIllegalFunctionCall, std::string("cannot collect the status of the interpreter ") +
                                    path + ": " + strerror(err)};
}

void ExitProcess(int status) {
  SendBeforeSeen();
  _exit(status);
}

}  // namespace platform
