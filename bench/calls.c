// The system calls of a backup run of `tavisel 'true @'` on a state file of ten stamped codes,
// in the order strace shows them, made by a static C program that does nothing else: what those
// calls cost without the program around them. bench/run prints the two counts of system calls
// side by side, so that a change in the tool's calls shows. Run in a folder with Tavisel.dat.
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static int state_file;
static char record[10];

static void PassOn(int signal_number) { (void)signal_number; }

// Takes the file's lock and writes one record, after the look at its length and bytes that
// lets a short write be put back; the lock stays held.
static void WriteUnderLock(off_t offset, const char* bytes) {
  struct stat info;
  flock(state_file, LOCK_EX | LOCK_NB);
  fstat(state_file, &info);
  pread(state_file, record, sizeof record, offset);
  pwrite(state_file, bytes, sizeof record, offset);
}

static void OpenAndShowBanner(void) {
  struct pollfd streams[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  poll(streams, 3, 0);
  struct sigaction ignore = {0};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, NULL);
  sigaction(SIGXFSZ, &ignore, NULL);
  struct stat info;
  state_file = open("Tavisel.dat", O_RDWR | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  fstat(state_file, &info);
  geteuid();
  fstat(state_file, &info);
  fcntl(state_file, F_SETFL, 0);
  struct termios modes;
  ioctl(STDOUT_FILENO, TCGETS, &modes);
  write(STDOUT_FILENO, "\r\nTavisel Backups v1.1 - 3rd Nov 92\r\n\r\n", 39);
}

// The cursor, the last run's stamp and the code's cleared record, each under its own lock.
static void WriteRecordsBeforeTheCommand(void) {
  WriteUnderLock(0, "v1.1  11  ");
  flock(state_file, LOCK_UN);
  pread(state_file, record, sizeof record, 10);
  time_t now = time(NULL);
  struct tm fields;
  localtime_r(&now, &fields);
  char line[40];
  int length = snprintf(line, sizeof line, "Last Code was at %02d:%02d on %02d/%02d/%02d\r\n",
                        fields.tm_hour, fields.tm_min, fields.tm_mday, fields.tm_mon + 1,
                        fields.tm_year % 100);
  write(STDOUT_FILENO, line, (size_t)length);
  WriteUnderLock(10, "20447 1200");
  flock(state_file, LOCK_UN);
  write(STDOUT_FILENO, "Command is \"true 1\"\r\n", 21);
  struct flock code_lock = {0};
  code_lock.l_type = F_WRLCK;
  code_lock.l_whence = SEEK_SET;
  code_lock.l_start = ((off_t)1 << 40) + 2;
  code_lock.l_len = 1;
  fcntl(state_file, F_OFD_SETLK, &code_lock);
  WriteUnderLock(30, "    0    0");
  fdatasync(state_file);
  struct stat info;
  fstat(state_file, &info);
  pread(state_file, record, sizeof record, 30);
  flock(state_file, LOCK_UN);
}

static void RunTheCommand(void) {
  static const int kSettled[] = {SIGINT, SIGQUIT, SIGCHLD, SIGTERM, SIGHUP};
  struct sigaction saved[5];
  sigset_t held, caller_mask, defaults;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  sigprocmask(SIG_BLOCK, &held, &caller_mask);
  for (int i = 0; i < 5; ++i) {
    struct sigaction action = {0};
    action.sa_handler = i < 2 ? SIG_IGN : i == 2 ? SIG_DFL : PassOn;
    action.sa_mask = held;
    action.sa_flags = SA_RESTART;
    sigaction(kSettled[i], &action, &saved[i]);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigemptyset(&defaults);
  for (int i = 0; i < 5; ++i) {
    if (kSettled[i] != SIGCHLD) sigaddset(&defaults, kSettled[i]);
  }
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &caller_mask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char* argv[] = {"/bin/sh", "-c", "true 1", NULL};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], NULL, &attr, argv, environ) != 0) return;
  posix_spawnattr_destroy(&attr);
  sigprocmask(SIG_SETMASK, &caller_mask, NULL);
  siginfo_t ended;
  waitid(P_PID, (id_t)pid, &ended, WEXITED | WNOWAIT);
  int status;
  waitpid(pid, &status, 0);
  sigprocmask(SIG_SETMASK, &caller_mask, NULL);
  for (int i = 0; i < 5; ++i) sigaction(kSettled[i], &saved[i], NULL);
}

// The stamp goes to the file whose record was cleared, and only if it still stands cleared.
static void StampTheCode(void) {
  struct stat info;
  flock(state_file, LOCK_EX | LOCK_NB);
  fstat(state_file, &info);
  stat("Tavisel.dat", &info);
  fstat(state_file, &info);
  pread(state_file, record, sizeof record, 30);
  pwrite(state_file, "20447 1200", sizeof record, 30);
  flock(state_file, LOCK_UN);
  close(state_file);
}

int main(void) {
  OpenAndShowBanner();
  WriteRecordsBeforeTheCommand();
  RunTheCommand();
  StampTheCode();
  return 0;
}
