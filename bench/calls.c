// The system calls of a backup run of `tavisel 'true @'` on a state file of ten stamped codes,
// in the order strace shows them, made by a static C program that does nothing else: what those
// calls cost without the program around them. bench/run compares the two sequences call by call,
// names and sizes, from the first call after the C library's start-up. Usage: calls [state-file]
// (Tavisel.dat in the current folder without one); bench/run times it beside the tool in one
// group, so it names its file.
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static const char* state_name = "Tavisel.dat";
static int state_file;
static char records[120];
static char screen[128];
static size_t screen_size;

static void PassOn(int signal_number) { (void)signal_number; }

static void Show(const char* text) {
  size_t length = strlen(text);
  memcpy(screen + screen_size, text, length);
  screen_size += length;
}

// The standard streams, the signals a write must not end the program with, today's date (the
// zone's rules read with it), the state file and whether standard output is a terminal.
static void Start(void) {
  struct pollfd streams[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  poll(streams, 3, 0);
  struct sigaction ignore = {0};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, NULL);
  sigaction(SIGXFSZ, &ignore, NULL);
  time_t now = time(NULL);
  struct tm fields;
  localtime_r(&now, &fields);
  struct stat info;
  state_file = open(state_name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  fstat(state_file, &info);
  struct termios modes;
  ioctl(STDOUT_FILENO, TCGETS, &modes);
  Show("\r\nTavisel Backups v1.1 - 3rd Nov 92\r\n\r\n");
}

// Under one lock: the records read, the cursor and the last run written, the code taken through
// the command's own descriptor of the file, and its record cleared and synced.
static void WriteRecordsBeforeTheCommand(void) {
  flock(state_file, LOCK_EX | LOCK_NB);
  pread(state_file, records, sizeof records, 0);
  pwrite(state_file, "v1.1  11  ", 10, 0);
  char line[40];
  snprintf(line, sizeof line, "Last Code was at %.2s:%.2s on %.2s/%.2s/%.2s\r\n", "11", "00", "11",
           "01", "93");
  Show(line);
  pwrite(state_file, "20447 1200", 10, 10);
  Show("Command is \"true 1\"\r\n");
  int command_file = open("/proc/self/fd/3", O_RDONLY | O_NOCTTY | O_NONBLOCK);
  struct flock code_lock = {0};
  code_lock.l_type = F_WRLCK;
  code_lock.l_whence = SEEK_SET;
  code_lock.l_start = ((off_t)1 << 40) + 2;
  code_lock.l_len = 1;
  fcntl(command_file, F_OFD_GETLK, &code_lock);
  code_lock.l_type = F_RDLCK;
  fcntl(command_file, F_OFD_SETLK, &code_lock);
  pwrite(state_file, "    0    0", 10, 30);
  fdatasync(state_file);
  flock(state_file, LOCK_UN);
  write(STDOUT_FILENO, screen, screen_size);
}

static void RunTheCommand(void) {
  static const int kSettled[] = {SIGINT, SIGQUIT, SIGCHLD, SIGTERM, SIGHUP};
  struct sigaction saved[5];
  sigset_t held, defaults;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  for (int i = 0; i < 5; ++i) {
    struct sigaction action = {0};
    action.sa_handler = i < 2 ? SIG_IGN : i == 2 ? SIG_DFL : PassOn;
    action.sa_mask = held;
    action.sa_flags = SA_RESTART;
    sigaction(kSettled[i], &action, &saved[i]);
  }
  open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigemptyset(&defaults);
  for (int i = 0; i < 5; ++i) {
    if (kSettled[i] != SIGCHLD) sigaddset(&defaults, kSettled[i]);
  }
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char* argv[] = {"/bin/sh", "-c", "true 1", NULL};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], NULL, &attr, argv, environ) != 0) return;
  posix_spawnattr_destroy(&attr);
  siginfo_t ended;
  waitid(P_PID, (id_t)pid, &ended, WEXITED | WNOWAIT);
  int status;
  waitpid(pid, &status, 0);
  for (int i = 0; i < 5; ++i) {
    if (kSettled[i] != SIGCHLD) sigaction(kSettled[i], &saved[i], NULL);
  }
}

// The copy on the disk, then the stamp, to the file whose record was cleared and only if it
// still stands cleared; the end of the process lets the lock go and closes the files.
static void StampTheCode(void) {
  struct stat info;
  syncfs(state_file);
  flock(state_file, LOCK_EX | LOCK_NB);
  pread(state_file, records, sizeof records, 0);
  stat(state_name, &info);
  pwrite(state_file, "20447 1200", 10, 30);
}

int main(int argc, char** argv) {
  if (argc > 1) state_name = argv[1];
  Start();
  WriteRecordsBeforeTheCommand();
  RunTheCommand();
  StampTheCode();
  return 0;
}
