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

#include <iterator>
#include <vector>

#include "error_number.h"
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

// The signals that the command gets as the caller left them: at their defaults, or ignored
// where the caller had them ignored (as nohup and a shell's & do).
constexpr int kPassedOnSignals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};

sigset_t g_ignored_at_start;

bool IgnoredNow(int signal_number) {
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

// Never one of the standard streams, so that no output is ever written into the file, even
// where they were missing and /dev/null could not stand in.
int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int err = errno;
  close(fd);
  errno = err;
  return moved;
}

// Non-blocking, so that a FIFO in the file's place cannot hold the open up.
int OpenRetrying(const char* name, int flags) {
  int fd;
  do {
    fd = open(name, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  return AboveStandardStreams(fd);
}

std::string FolderOf(const char* name) {
  const char* slash = strrchr(name, '/');
  if (slash == nullptr) return ".";
  return slash == name ? "/" : std::string(name, static_cast<size_t>(slash - name));
}

// The rule of the kernel's protected_symlinks, applied wherever others than its owner may write
// the folder, sticky or not: a link there is followed only when the running user or the
// folder's owner owns it.
bool MayFollowLink(const char* name, struct stat* link) {
  struct stat folder {};
  if (lstat(name, link) != 0 || stat(FolderOf(name).c_str(), &folder) != 0) return false;
  if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return link->st_uid == geteuid() || link->st_uid == folder.st_uid;
}

// Opens the name itself, or the file a trusted link names; `*refused_link` tells of a link
// that may not be followed, or one that was changed while it was opened.
int OpenName(const char* name, int flags, bool* refused_link) {
  int fd = OpenRetrying(name, flags | O_NOFOLLOW);
  if (fd >= 0 || errno != ELOOP) return fd;
  struct stat checked {};
  struct stat now {};
  if (!MayFollowLink(name, &checked)) {
    *refused_link = true;
    return -1;
  }
  fd = OpenRetrying(name, flags);
  if (fd >= 0 && (lstat(name, &now) != 0 || now.st_ino != checked.st_ino ||
                  now.st_dev != checked.st_dev || now.st_uid != checked.st_uid)) {
    close(fd);
    *refused_link = true;
    return -1;
  }
  return fd;
}

// A regular file, or a device that the user named: nothing that could block or mislead a
// record's read or write.
Outcome Adopt(int fd, int refusal, FileHandle* handle) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    int err = errno;
    close(fd);
    return Failed(err, kOpen);
  }
  if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode)) {
    close(fd);
    return {kPathFileAccessError, "not a regular file"};
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle->value = fd;
  handle->refusal = refusal;
  return {};
}

const Outcome kRefusedLink = {kPathFileAccessError,
                              "a link that another user owns, in a folder that others may write"};

int Descriptor(FileHandle handle) { return static_cast<int>(handle.value); }

// Writes all the bytes, going on after a signal; gives errno where a write fails, else 0.
int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return 0;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

void Pause(long nanoseconds) {
  struct timespec pause = {0, nanoseconds};
  nanosleep(&pause, nullptr);
}

}  // namespace

void PrepareProcess() {
  // Started with a standard stream closed, a file the program opens could take its descriptor
  // and the screens would be written into it. The lowest free descriptor is the missing stream
  // itself, as the lower ones are open by then.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
  }
  sigemptyset(&g_ignored_at_start);
  for (int signal_number : kPassedOnSignals) {
    if (IgnoredNow(signal_number)) sigaddset(&g_ignored_at_start, signal_number);
  }
  // A closed pipe on standard output must not stop the run before its command is started, and
  // a file-size limit must make a write fail, not end the program without a report.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

std::string CommandText(int argc, char** argv, int first) {
  return JoinShellWords(std::vector<std::string>(argv + first, argv + argc));
}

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

int WriteStdout(const char* data, size_t size) {
  // A hardware failure ends the program; a full disk or a closed pipe only loses the bytes.
  int err = WriteAll(STDOUT_FILENO, data, size);
  return err == EIO ? ErrorNumberFor(EIO, kTransfer) : 0;
}

void WriteStderr(const std::string& text) { WriteAll(STDERR_FILENO, text.data(), text.size()); }

namespace {

// A signal that ends the wait for a key: the read returns, and the terminal is restored.
void EndWait(int) {}

constexpr int kSignalsThatEndTheWait[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The rest of a key that sends several bytes (a cursor or function key) comes at once.
void TakeRestOfKey() {
  struct termios now {};
  tcgetattr(STDIN_FILENO, &now);
  now.c_cc[VMIN] = 0;
  now.c_cc[VTIME] = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &now);
  char rest[16];
  while (read(STDIN_FILENO, rest, sizeof rest) > 0) {
  }
}

}  // namespace

void WaitForKey() {
  struct termios saved {};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  struct sigaction end_wait {};
  end_wait.sa_handler = EndWait;  // without SA_RESTART: the read is interrupted
  struct sigaction previous[std::size(kSignalsThatEndTheWait)];
  for (size_t i = 0; i < std::size(kSignalsThatEndTheWait); ++i) {
    sigaction(kSignalsThatEndTheWait[i], &end_wait, &previous[i]);
  }
  // Without ISIG, Ctrl-C and Ctrl-\ are keys like any other.
  struct termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  Pause(kKeyPauseNanoseconds);
  // Keys typed before the prompt was seen must not answer it.
  tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  if (read(STDIN_FILENO, &key, 1) == 1) TakeRestOfKey();
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  for (size_t i = 0; i < std::size(kSignalsThatEndTheWait); ++i) {
    sigaction(kSignalsThatEndTheWait[i], &previous[i], nullptr);
  }
}

namespace {

// A folder that was removed while the program stood in it still answers stat, with no links
// left; a file opened or made there fails as in a folder that does not exist.
Outcome FolderGone(const char* name) {
  struct stat folder {};
  if (stat(FolderOf(name).c_str(), &folder) != 0) return Failed(errno, kOpen);
  if (folder.st_nlink == 0) return Failed(ENOENT, kOpen);
  return {};
}

// After the read-write open of `fd`: a narrower access where that one was refused, and the
// file adopted.
Outcome OpenNarrower(const char* name, int fd, bool refused_link, FileHandle* handle) {
  int refusal = 0;
  for (int flags : {O_WRONLY, O_RDONLY}) {
    if (fd >= 0 || refused_link || !IsAccessRefusal(errno)) break;
    if (refusal == 0) refusal = errno;
    fd = OpenName(name, flags, &refused_link);
  }
  if (refused_link) return kRefusedLink;
  if (fd < 0) return Failed(errno, kOpen);
  return Adopt(fd, refusal, handle);
}

}  // namespace

Outcome OpenSharedFile(const char* name, FileHandle* handle) {
  bool refused_link = false;
  bool created = false;
  int fd = OpenName(name, O_RDWR, &refused_link);
  if (fd < 0 && !refused_link && errno == ENOENT) {
    fd = OpenName(name, O_RDWR | O_CREAT, &refused_link);
    if (fd < 0 && !refused_link) return Failed(errno, kOpen);
    created = fd >= 0;
  }
  Outcome outcome = OpenNarrower(name, fd, refused_link, handle);
  handle->created = created && outcome.error == 0;
  return outcome;
}

Outcome OpenSharedFileIfPresent(const char* name, FileHandle* handle, bool* missing) {
  bool refused_link = false;
  int fd = OpenName(name, O_RDWR, &refused_link);
  *missing = fd < 0 && !refused_link && errno == ENOENT;
  if (*missing) return {};
  return OpenNarrower(name, fd, refused_link, handle);
}

// The effective user's right to add a name to the folder, as the open that creates it checks.
Outcome ProbeCreate(const char* name) {
  Outcome gone = FolderGone(name);
  if (gone.error != 0) return gone;
  if (faccessat(AT_FDCWD, FolderOf(name).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return Failed(errno, kOpen);
  }
  return {};
}

Outcome ProbeWrite(FileHandle handle) {
  if (handle.refusal != 0) return Failed(handle.refusal, kTransfer);
  return {};
}

Outcome OpenFileForReading(const char* name, FileHandle* handle, bool* missing) {
  bool refused_link = false;
  int fd = OpenName(name, O_RDONLY, &refused_link);
  *missing = fd < 0 && !refused_link && errno == ENOENT;
  if (*missing) {
    Outcome gone = FolderGone(name);
    *missing = gone.error == 0;
    return gone;
  }
  if (refused_link) return kRefusedLink;
  if (fd < 0) return Failed(errno, kOpen);
  return Adopt(fd, 0, handle);
}

std::string CurrentFolder() {
  std::vector<char> path(4096);
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return "";
    path.resize(path.size() * 2);
  }
  return path.data();
}

Outcome ChangeFolder(const std::string& path) {
  if (chdir(path.c_str()) != 0) return Failed(errno, kOpen);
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
  if (n >= 0) return {};
  // A file opened with a narrower access fails its writes as its read-write open was refused.
  if (errno == EBADF && handle.refusal != 0) return Failed(handle.refusal, kTransfer);
  return Failed(errno, kTransfer);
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

namespace {

const char* InterpreterPath() {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (strncmp(*entry, "COMSPEC=", 8) == 0) return *entry + 8;
  }
  return "/bin/sh";
}

// As system(3) does, the command gets what the caller left: the signals at their defaults
// unless the caller ignored them, and no signal blocked.
void PassOnSignals(posix_spawnattr_t* attr) {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : kPassedOnSignals) {
    if (!sigismember(&g_ignored_at_start, signal_number)) sigaddset(&defaults, signal_number);
  }
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(attr, &defaults);
  posix_spawnattr_setsigmask(attr, &empty);
  posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// A command that begins with - or + would be read as the shell's own options; every other
// command keeps "-c" and the command alone, for interpreters that know no "--".
std::vector<std::string> InterpreterArguments(const char* path, const std::string& command) {
  std::vector<std::string> words = {path, "-c"};
  if (!command.empty() && (command[0] == '-' || command[0] == '+')) words.push_back("--");
  words.push_back(command);
  return words;
}

// Waits for the child; gives its exit status, 128 plus the signal that ended it.
int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace

Outcome RunInterpreter(const std::string& command, int* exit_status) {
  const char* path = InterpreterPath();
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  PassOnSignals(&attr);
  // The interrupt key is for the command, not for the program waiting on it; and a SIGCHLD
  // that the caller ignored would take the command's status away.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  struct sigaction saved_int {};
  struct sigaction saved_quit {};
  struct sigaction saved_child {};
  sigaction(SIGINT, &ignore, &saved_int);
  sigaction(SIGQUIT, &ignore, &saved_quit);
  sigaction(SIGCHLD, &default_action, &saved_child);
  std::vector<std::string> words = InterpreterArguments(path, command);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawn(&pid, path, nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (err == 0) *exit_status = WaitFor(pid);
  sigaction(SIGINT, &saved_int, nullptr);
  sigaction(SIGQUIT, &saved_quit, nullptr);
  sigaction(SIGCHLD, &saved_child, nullptr);
  if (err == 0) return {};
  return {err == ENOMEM || err == EAGAIN ? kOutOfMemory : kIllegalFunctionCall,
          std::string("cannot start the interpreter ") + path + ": " + strerror(err)};
}

void ExitProcess(int status) { _exit(status); }

}  // namespace platform
