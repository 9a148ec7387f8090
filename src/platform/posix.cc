#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "console/error_number.h"
#include "platform/platform.h"
#include "platform/shell_words.h"

extern char** environ;

namespace platform {
namespace {

// Whether a failed call was opening (or creating) the file or moving bytes decides the error
// number of some errno values.
enum Action { kOpen, kTransfer };

struct ErrnoMapping {
  int err;
  ErrorNumber on_open;
  ErrorNumber on_transfer;
};

// The one table from errno to the program's error numbers (documented in the README).
constexpr ErrnoMapping kErrnoMappings[] = {
    {ENOENT, kPathNotFound, kPathFileAccessError},
    {ENOTDIR, kPathNotFound, kPathFileAccessError},
    {EACCES, kPathFileAccessError, kPathFileAccessError},
    {EPERM, kPathFileAccessError, kPathFileAccessError},
    {EISDIR, kPathFileAccessError, kPathFileAccessError},
    {EROFS, kPermissionDenied, kPermissionDenied},
    {ETXTBSY, kPermissionDenied, kPermissionDenied},
    {EAGAIN, kPermissionDenied, kPermissionDenied},
    {EMFILE, kTooManyFiles, kTooManyFiles},
    {ENFILE, kTooManyFiles, kTooManyFiles},
    {ENOSPC, kTooManyFiles, kDiskFull},
    {EDQUOT, kTooManyFiles, kDiskFull},
    {EFBIG, kPathFileAccessError, kDiskFull},
    {EIO, kDeviceIoError, kDeviceIoError},
    {ENXIO, kDeviceUnavailable, kDeviceUnavailable},
    {ENODEV, kDeviceUnavailable, kDeviceUnavailable},
    {ENOMEM, kOutOfMemory, kOutOfMemory},
    {EBADF, kPathFileAccessError, kPathFileAccessError},
};

constexpr ErrorNumber kUnmappedError = kPathFileAccessError;
constexpr long kKeyPauseNanoseconds = 150 * 1000 * 1000;
constexpr long kLockPollNanoseconds = 10 * 1000 * 1000;

int ErrorNumberFor(int err, Action action) {
  for (const ErrnoMapping& row : kErrnoMappings) {
    if (row.err == err) return action == kOpen ? row.on_open : row.on_transfer;
  }
  return kUnmappedError;
}

Outcome Failed(int err, Action action) { return {ErrorNumberFor(err, action), strerror(err)}; }

// Refusals after which a narrower access is tried.
bool IsAccessRefusal(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY;
}

int OpenRetrying(const char* name, int flags) {
  int fd;
  do {
    fd = open(name, flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int Descriptor(FileHandle handle) { return static_cast<int>(handle.value); }

FileHandle HandleOf(int fd) {
  FileHandle handle;
  handle.value = fd;
  return handle;
}

void Pause(long nanoseconds) {
  struct timespec pause = {0, nanoseconds};
  nanosleep(&pause, nullptr);
}

}  // namespace

void PrepareProcess() {
  // Started with a standard stream closed, the state file would take its descriptor and the
  // screens would be written into it. The lowest free descriptor is the missing stream itself,
  // as the lower ones are open by then.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      OpenRetrying("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
  }
  // A closed pipe on standard output must not stop the run before its command is started.
  signal(SIGPIPE, SIG_IGN);
}

std::string CommandText(int argc, char** argv, int first) {
  return JoinShellWords(std::vector<std::string>(argv + first, argv + argc));
}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool CanPromptForKey() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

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

int WriteStdout(const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(STDOUT_FILENO, data, size);
    if (written < 0 && errno == EINTR) continue;
    // A hardware failure ends the program; a full disk or a closed pipe only loses the bytes.
    if (written < 0) return errno == EIO ? ErrorNumberFor(EIO, kTransfer) : 0;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

void WriteStderr(const std::string& text) {
  const char* data = text.data();
  size_t size = text.size();
  while (size > 0) {
    ssize_t written = write(STDERR_FILENO, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void WaitForKey() {
  struct termios saved {};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  struct termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  Pause(kKeyPauseNanoseconds);
  // Keys typed before the prompt was seen must not answer it.
  tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

Outcome OpenSharedFile(const char* name, FileHandle* handle) {
  int fd = OpenRetrying(name, O_RDWR);
  if (fd < 0 && errno == ENOENT) {
    fd = OpenRetrying(name, O_RDWR | O_CREAT);
    if (fd < 0) return Failed(errno, kOpen);
  }
  for (int flags : {O_WRONLY, O_RDONLY}) {
    if (fd >= 0 || !IsAccessRefusal(errno)) break;
    fd = OpenRetrying(name, flags);
  }
  if (fd < 0) return Failed(errno, kOpen);
  *handle = HandleOf(fd);
  return {};
}

Outcome OpenFileForReading(const char* name, FileHandle* handle, bool* missing) {
  int fd = OpenRetrying(name, O_RDONLY);
  *missing = fd < 0 && errno == ENOENT;
  if (fd < 0) return *missing ? Outcome{} : Failed(errno, kOpen);
  *handle = HandleOf(fd);
  return {};
}

Outcome ReadAt(FileHandle handle, int64_t offset, char* data, size_t size, size_t* got) {
  *got = 0;
  while (*got < size) {
    ssize_t n = pread(Descriptor(handle), data + *got, size - *got,
                      static_cast<off_t>(offset + static_cast<int64_t>(*got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(errno, kTransfer);
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return {};
}

Outcome WriteAt(FileHandle handle, int64_t offset, const char* data, size_t size, size_t* put) {
  ssize_t n;
  do {
    n = pwrite(Descriptor(handle), data, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  *put = n < 0 ? 0 : static_cast<size_t>(n);
  return n < 0 ? Failed(errno, kTransfer) : Outcome{};
}

Outcome FileLength(FileHandle handle, int64_t* length) {
  struct stat info {};
  if (fstat(Descriptor(handle), &info) != 0) return Failed(errno, kTransfer);
  *length = info.st_size;
  return {};
}

Outcome CutFile(FileHandle handle, int64_t length) {
  int result;
  do {
    result = ftruncate(Descriptor(handle), static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result != 0 ? Failed(errno, kTransfer) : Outcome{};
}

Outcome SyncFile(FileHandle handle) {
  int result;
  do {
    result = fdatasync(Descriptor(handle));
  } while (result != 0 && errno == EINTR);
  // A device that keeps no data of its own (a terminal, /dev/full) has nothing to put on disk.
  if (result != 0 && errno == EINVAL) return {};
  return result != 0 ? Failed(errno, kTransfer) : Outcome{};
}

// flock, not fcntl locks: an fcntl lock belongs to the process and goes with the close of any
// descriptor of the file, while a flock lock belongs to this one open of it.
LockState LockFile(FileHandle handle, int wait_ms) {
  long waited_ns = 0;
  while (flock(Descriptor(handle), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LockState::kUnsupported;
    if (waited_ns >= wait_ms * 1000000L) return LockState::kHeldElsewhere;
    Pause(kLockPollNanoseconds);
    waited_ns += kLockPollNanoseconds;
  }
  return LockState::kLocked;
}

void UnlockFile(FileHandle handle) { flock(Descriptor(handle), LOCK_UN); }

void CloseFile(FileHandle handle) { close(Descriptor(handle)); }

Outcome RunInterpreter(const std::string& command, int* exit_status) {
  const char* path = "/bin/sh";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (strncmp(*entry, "COMSPEC=", 8) == 0) {
      path = *entry + 8;
      break;
    }
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // As system(3) does: the interrupt key is for the command, not for the program waiting on it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved_int {};
  struct sigaction saved_quit {};
  sigaction(SIGINT, &ignore, &saved_int);
  sigaction(SIGQUIT, &ignore, &saved_quit);

  std::string flag = "-c";
  std::string text = command;
  char* argv[] = {const_cast<char*>(path), flag.data(), text.data(), nullptr};
  pid_t pid = 0;
  int err = posix_spawn(&pid, path, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  int status = 0;
  if (err == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGINT, &saved_int, nullptr);
  sigaction(SIGQUIT, &saved_quit, nullptr);
  if (err != 0) {
    return {err == ENOMEM || err == EAGAIN ? kOutOfMemory : kIllegalFunctionCall,
            std::string("cannot start the interpreter ") + path + ": " + strerror(err)};
  }
  *exit_status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return {};
}

void ExitProcess(int status) { _exit(status); }

}  // namespace platform
