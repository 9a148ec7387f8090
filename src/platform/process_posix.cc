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
volatile sig_atomic_t g_delivered = 0;  // a signal reached the command's process

// To a command in a process group of its own, the signal goes to every process of it, so that
// none writes on after the run has ended.
void Deliver(pid_t pid, int signal_number) {
  kill(g_command_leads_group ? -pid : pid, signal_number);
  g_delivered = 1;
}

// One that comes before the command's process is known goes on to it once it is.
void PassToTheCommand(int signal_number) {
  int err = errno;
  if (g_passed_on == 0) g_passed_on = signal_number;
  pid_t pid = static_cast<pid_t>(g_command_pid);
  if (pid > 0) Deliver(pid, signal_number);
  errno = err;
}

// In the foreground of a terminal the command stays in the terminal's process group, as with
// system(3), so that the keys that interrupt or stop a job reach it.
bool InTerminalForeground() {
  // The controlling terminal, whichever streams show on it; a process without one (cron, a
  // service) has none to open.
  int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (terminal < 0) return false;
  bool foreground = tcgetpgrp(terminal) == getpgrp();
  close(terminal);
  return foreground;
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
  bool changed[std::size(kSettledSignals)];  // the wait's setting is not the caller's
  sigset_t ignored;  // of the settled signals, those that the caller ignored
};

bool IsPassedToTheCommand(int signal_number) {
  for (int passed : kPassedToTheCommand) {
    if (passed == signal_number) return true;
  }
  return false;
}

// One the caller ignored gets its setting back at once: the end it asks for is not for the
// command either, and one that came in that moment does not count.
void SettleForTheWait(WaitSettings* settings) {
  g_command_pid = 0;
  g_passed_on = 0;
  g_delivered = 0;
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : kPassedToTheCommand) sigaddset(&held, signal_number);
  sigemptyset(&settings->ignored);
  for (size_t i = 0; i < std::size(kSettledSignals); ++i) {
    int signal_number = kSettledSignals[i];
    struct sigaction action {};
    action.sa_handler = WhileWaiting(signal_number);
    action.sa_mask = held;
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, &settings->saved[i]);
    // A caller leaves each signal at its default or ignored, which an exec keeps.
    settings->changed[i] = settings->saved[i].sa_handler != action.sa_handler;
    if (settings->saved[i].sa_handler != SIG_IGN) continue;
    sigaddset(&settings->ignored, signal_number);
    if (IsPassedToTheCommand(signal_number)) {
      sigaction(signal_number, &settings->saved[i], nullptr);
      settings->changed[i] = false;
    }
  }
  if (g_passed_on != 0 && sigismember(&settings->ignored, g_passed_on)) g_passed_on = 0;
}

// A signal that came after the command ended still counts, until the caller's settings are back.
void Unsettle(const WaitSettings& settings) {
  for (size_t i = 0; i < std::size(kSettledSignals); ++i) {
    if (settings.changed[i]) sigaction(kSettledSignals[i], &settings.saved[i], nullptr);
  }
}

// As system(3) does, the command gets what the caller left: the signals at their defaults
// unless the caller ignored them, and the caller's mask of blocked signals, which the program
// never changes while it waits.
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
  short flags = POSIX_SPAWN_SETSIGDEF;
  // Out of a terminal's foreground (cron, a service, a background job) the command leads a
  // process group of its own, which a signal to end the run reaches whole.
  g_command_leads_group = !InTerminalForeground();
  if (g_command_leads_group) {
    posix_spawnattr_setpgroup(attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(attr, flags);
}

// The interpreter's words: its path, "-c" and the command. A command that begins with - or +
// would be read as the shell's own options, so "--" goes before it; every other command keeps
// "-c" and the command alone, for interpreters that know no "--".
struct InterpreterWords {
  char* words[5] = {};
};

InterpreterWords InterpreterArguments(const char* path, const std::string& command) {
  static char kRunOne[] = "-c";
  static char kEndOfOptions[] = "--";
  InterpreterWords argv;
  size_t at = 0;
  argv.words[at++] = const_cast<char*>(path);
  argv.words[at++] = kRunOne;
  if (!command.empty() && (command[0] == '-' || command[0] == '+'))
    argv.words[at++] = kEndOfOptions;
  argv.words[at] = const_cast<char*>(command.c_str());
  return argv;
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
  *end = CommandEnd{};
  SendBeforeSeen();
  Outcome failure = TakeDeviceFailure();
  if (failure.error != 0) return failure;
  const char* path = InterpreterPath();
  WaitSettings settings;
  SettleForTheWait(&settings);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  PassOnSignals(&attr, settings);
  InterpreterWords argv = InterpreterArguments(path, command);
  pid_t pid = 0;
  int err = posix_spawn(&pid, path, nullptr, &attr, argv.words, environ);
  posix_spawnattr_destroy(&attr);
  end->started = err == 0;
  if (end->started) {
    g_command_pid = pid;
    if (g_passed_on != 0 && !g_delivered) Deliver(pid, g_passed_on);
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
