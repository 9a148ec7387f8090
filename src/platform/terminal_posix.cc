#include <errno.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/flush.h"
#include "platform/terminal.h"

namespace platform {
namespace {

constexpr long kKeyPauseNanoseconds = 150 * 1000 * 1000;

void Pause(long nanoseconds) {
  struct timespec pause = {0, nanoseconds};
  nanosleep(&pause, nullptr);
}

}  // namespace

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

// In the background of a shell the terminal belongs to another job: changing its settings would
// stop the program, and a key typed there is not meant for it.
bool CanPromptForKey() {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return false;
  return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

bool StderrSharesStdoutTerminal() {
  struct stat out {};
  struct stat err {};
  if (isatty(STDOUT_FILENO) != 1 || isatty(STDERR_FILENO) != 1) return false;
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return false;
  return out.st_rdev == err.st_rdev;
}

int TerminalWidth() {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// Asking a terminal where its cursor stands would read standard input.
int StartingColumn() { return 0; }

// A terminal's width of a character depends on its font and its tables; one is the rule of the
// other characters.
int TerminalColumnsBeyondBmp() { return 1; }

namespace {

// The terminal as the key prompt found it, and as the prompt sets it: no echo, no line
// editing, and Ctrl-C and Ctrl-\ are keys like any other.
struct termios g_found_modes;
struct termios g_prompt_modes;
volatile sig_atomic_t g_wait_ended = 0;

// A signal that would end the program ends the wait instead, and puts the terminal back at
// once; the handler is taken off as it runs, so that a second one ends the program.
void EndWait(int) {
  int err = errno;
  g_wait_ended = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_found_modes);
  errno = err;
}

// A shell puts its own modes back when a job stops; continued, the prompt's go on again, once
// the terminal is the program's.
void Resume(int) {
  int err = errno;
  if (!g_wait_ended && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_prompt_modes);
  }
  errno = err;
}

// Stopping, continuing, a child and a window are no reasons to end; SIGKILL cannot be caught.
constexpr int kSignalsThatLeaveTheProgram[] = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU,
                                               SIGCONT, SIGCHLD, SIGURG,  SIGWINCH};

// The signals that end the program where they are at their defaults.
bool EndsTheProgram(int signal_number) {
  for (int leaves : kSignalsThatLeaveTheProgram) {
    if (leaves == signal_number) return false;
  }
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

// The signals of the wait are held back but while it waits for input; SIGTTOU is too, so that
// putting the terminal back from the background does not stop the program.
struct KeyWait {
  struct sigaction previous[NSIG];
  bool taken[NSIG];
  sigset_t held;
  sigset_t mask;
};

void SetHandler(int signal_number, void (*handler)(int), int flags, KeyWait* wait) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = wait->held;
  action.sa_flags = flags;
  wait->taken[signal_number] =
      sigaction(signal_number, &action, &wait->previous[signal_number]) == 0;
}

void StartKeyWait(KeyWait* wait) {
  g_wait_ended = 0;
  sigemptyset(&wait->held);
  sigaddset(&wait->held, SIGTTOU);
  bool ends[NSIG] = {};
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    ends[signal_number] = EndsTheProgram(signal_number);
    if (ends[signal_number]) sigaddset(&wait->held, signal_number);
  }
  sigprocmask(SIG_BLOCK, &wait->held, &wait->mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    wait->taken[signal_number] = false;
    if (ends[signal_number]) SetHandler(signal_number, EndWait, SA_RESETHAND, wait);
  }
  SetHandler(SIGCONT, Resume, SA_RESTART, wait);
}

// The terminal goes back before the handlers, so that no signal finds it changed. The program
// only has to end now: the signals of the wait stay held, since one thing may send several (a
// terminal that hangs up ends the wait and sends SIGHUP to its foreground, and again as its
// shell leaves), and the run ends with its report's status.
void EndKeyWait(KeyWait* wait) {
  sigprocmask(SIG_BLOCK, &wait->held, nullptr);
  g_wait_ended = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_found_modes);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (wait->taken[signal_number]) {
      sigaction(signal_number, &wait->previous[signal_number], nullptr);
    }
  }
}

// Waits for input with the signals of the wait let through, so that none can come between a
// look at the flag and the wait; -1 when it ends without a key.
int AwaitInput(const sigset_t& let_through, const struct timespec* limit) {
  while (!g_wait_ended) {
    fd_set input;
    FD_ZERO(&input);
    FD_SET(STDIN_FILENO, &input);
    int ready = pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, limit, &let_through);
    if (ready >= 0) return ready;
    if (errno != EINTR) return -1;
  }
  return -1;
}

// The rest of a key that sends several bytes (a cursor or function key) comes at once; what
// is there within a tenth of a second is taken, in one read, so that no typing holds it.
void TakeRestOfKey(const sigset_t& let_through) {
  struct timespec soon = {0, 100 * 1000 * 1000};
  if (AwaitInput(let_through, &soon) <= 0) return;
  char rest[64];
  ssize_t dropped = read(STDIN_FILENO, rest, sizeof rest);
  static_cast<void>(dropped);
}

}  // namespace

void WaitForKey() {
  SendBeforeSeen();
  if (tcgetattr(STDIN_FILENO, &g_found_modes) != 0) return;
  g_prompt_modes = g_found_modes;
  g_prompt_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  g_prompt_modes.c_cc[VMIN] = 1;
  g_prompt_modes.c_cc[VTIME] = 0;
  KeyWait wait;
  StartKeyWait(&wait);
  tcsetattr(STDIN_FILENO, TCSANOW, &g_prompt_modes);
  Pause(kKeyPauseNanoseconds);
  // Keys typed before the prompt was seen must not answer it.
  tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  if (AwaitInput(wait.mask, nullptr) > 0 && read(STDIN_FILENO, &key, 1) == 1) {
    TakeRestOfKey(wait.mask);
  }
  EndKeyWait(&wait);
}

}  // namespace platform
