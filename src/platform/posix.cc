#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/select.h>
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

// The one table from errno to the program's error numbers (documented in doc/design.md).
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
// The codes' locks lie far beyond the records, one byte each from 2^40 + 1, the bytes that
// Windows uses too.
constexpr off_t kFirstCodeLockByte = (off_t{1} << 40) + 1;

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

// The running user, asked once: every open's checks compare owners with it.
uid_t RunningUser() {
  static const uid_t user = geteuid();
  return user;
}

// The folder that holds the file's name, opened once for the opens and checks that follow, so
// that each of them sees the same folder. The current folder needs no open: "." is always it.
struct Folder {
  int fd = AT_FDCWD;
  const char* base = nullptr;      // the file's name in it
  bool others_may_write = false;   // group or others may add, remove or swap names in it
  bool others_may_change = false;  // that, or it is another user's
  bool gone = false;               // removed while the program stood in it
};

std::string FolderOf(const char* name) {
  const char* slash = strrchr(name, '/');
  if (slash == nullptr) return ".";
  return slash == name ? "/" : std::string(name, static_cast<size_t>(slash - name));
}

Outcome OpenFolder(const char* name, Folder* folder) {
  const char* slash = strrchr(name, '/');
  folder->base = slash == nullptr ? name : slash + 1;
  struct stat info {};
  int result;
  if (slash == nullptr) {
    result = stat(".", &info);
  } else {
    folder->fd = open(FolderOf(name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    result = folder->fd < 0 ? -1 : fstat(folder->fd, &info);
  }
  if (result != 0) return Failed(errno, kOpen);
  folder->others_may_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  folder->others_may_change = folder->others_may_write || info.st_uid != RunningUser();
  // A folder that was removed while the program stood in it still answers, with no links left.
  folder->gone = info.st_nlink == 0;
  return {};
}

void CloseFolder(const Folder& folder) {
  if (folder.fd != AT_FDCWD) close(folder.fd);
}

// Non-blocking, so that a FIFO in the file's place cannot hold the open up.
int OpenInFolder(const Folder& folder, int flags) {
  int fd;
  do {
    fd = openat(folder.fd, folder.base, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  return AboveStandardStreams(fd);
}

enum class Distrust { kNone, kLink, kLinkInSharedFolder, kMoreNames, kPlantedFile };

// Only in a folder that no one else may change is a link followed, and only the running user's
// own: elsewhere the name can be swapped for another link, or a link made by another user, between
// any look at it and the open, and a run as root would write the file it names.
int OpenLink(const Folder& folder, int flags, Distrust* distrust) {
  if (folder.others_may_change) {
    *distrust = Distrust::kLinkInSharedFolder;
    return -1;
  }
  struct stat link {};
  if (fstatat(folder.fd, folder.base, &link, AT_SYMLINK_NOFOLLOW) != 0 ||
      link.st_uid != RunningUser()) {
    *distrust = Distrust::kLink;
    return -1;
  }
  return OpenInFolder(folder, flags);
}

// What the open reached, never the name: in a folder that others may write, a file of another
// user may have been planted to give the run its cursor and stamps; where others may change the
// folder, a second name may be a hard link to a file that the run must not write.
Distrust DistrustOf(const Folder& folder, const struct stat& file) {
  if (file.st_uid != RunningUser() && folder.others_may_write) return Distrust::kPlantedFile;
  if (folder.others_may_change && S_ISREG(file.st_mode) && file.st_nlink > 1) {
    return Distrust::kMoreNames;
  }
  return Distrust::kNone;
}

// What an open reached.
struct Reached {
  struct stat file {};
  bool through_link = false;
};

// Opens the name in the folder, or the file that a link the checks allow names, and reads what
// it reached into `*reached`; `*distrust` tells why the name may not be used.
int OpenName(const Folder& folder, int flags, Distrust* distrust, Reached* reached) {
  int fd = OpenInFolder(folder, flags | O_NOFOLLOW);
  reached->through_link = fd < 0 && errno == ELOOP;
  if (reached->through_link) fd = OpenLink(folder, flags, distrust);
  if (fd < 0) return fd;
  struct stat* file = &reached->file;
  if (fstat(fd, file) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  *distrust = DistrustOf(folder, *file);
  if (*distrust == Distrust::kNone) return fd;
  close(fd);
  return -1;
}

// A regular file, or a character device that the user named (/dev/null): nothing that could
// block or mislead a record's read or write, and no disk's blocks.
Outcome Adopt(int fd, const Reached& reached, int refusal, FileHandle* handle) {
  const struct stat& file = reached.file;
  if (!S_ISREG(file.st_mode) && !S_ISCHR(file.st_mode)) {
    close(fd);
    return {kPathFileAccessError, "not a regular file"};
  }
  // Of the flags this sets, the open set only O_NONBLOCK.
  fcntl(fd, F_SETFL, 0);
  handle->value = fd;
  handle->refusal = refusal;
  handle->device = static_cast<uint64_t>(file.st_dev);
  handle->inode = static_cast<uint64_t>(file.st_ino);
  handle->through_link = reached.through_link;
  return {};
}

Outcome Distrusted(Distrust distrust) {
  constexpr const char* kWhy[] = {
      "",
      "a link that another user owns",
      "a link, in a folder that others may change",
      "a file with more than one name, in a folder that others may change",
      "a file that another user owns, in a folder that others may write",
  };
  return {kPathFileAccessError, kWhy[static_cast<int>(distrust)]};
}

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

// Standard output is gathered here and sent in one write before anything that another program
// or the user could see or wait for: standard error, the file's calls, the command, the key
// wait and the end. A device failure met in a send is kept for the next WriteStdout or
// SendStdout to give.
constexpr size_t kGatherLimit = 4096;
char g_gathered[kGatherLimit];
size_t g_gathered_size = 0;
int g_output_failure = 0;
int g_output_refusal = 0;  // errno of the first write refused, whatever its cause

void SendBytes(const char* data, size_t size) {
  // A hardware failure ends the program; a full disk or a closed pipe only loses the bytes.
  int err = WriteAll(STDOUT_FILENO, data, size);
  if (err != 0 && g_output_refusal == 0) g_output_refusal = err;
  if (err == EIO && g_output_failure == 0) g_output_failure = ErrorNumberFor(EIO, kTransfer);
}

// Copies at most 16 bytes by fixed-size moves, overlapping where the size falls between: the
// pieces of a screen are mostly a few bytes, and a call of memcpy would cost more than the copy.
void CopySmall(char* to, const char* from, size_t size) {
  if (size >= 8) {
    memcpy(to, from, 8);
    memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    memcpy(to, from, 4);
    memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

void Send() {
  if (g_gathered_size == 0) return;
  size_t size = g_gathered_size;
  g_gathered_size = 0;
  SendBytes(g_gathered, size);
}

int TakeOutputFailure() {
  int failure = g_output_failure;
  g_output_failure = 0;
  return failure;
}

// Kept out of line, so that the common piece in WriteStdout saves no registers.
__attribute__((noinline)) int GatherPiece(const char* data, size_t size) {
  if (size > kGatherLimit - g_gathered_size) Send();
  if (size >= kGatherLimit) {
    SendBytes(data, size);
  } else {
    memcpy(g_gathered + g_gathered_size, data, size);
    g_gathered_size += size;
  }
  return TakeOutputFailure();
}

void Pause(long nanoseconds) {
  struct timespec pause = {0, nanoseconds};
  nanosleep(&pause, nullptr);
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

int WriteStdout(const char* data, size_t size) {
  // The common piece: a few bytes, room for them, and no failure to give.
  if (size <= 16 && size <= kGatherLimit - g_gathered_size && g_output_failure == 0) {
    CopySmall(g_gathered + g_gathered_size, data, size);
    g_gathered_size += size;
    return 0;
  }
  return GatherPiece(data, size);
}

// A terminal wraps only before the character after its last column, so a fitted line of its
// exact width and its line end stay one line: both kinds of text go out alike.
int WritePlainStdout(const char* data, size_t size) { return WriteStdout(data, size); }

int SendStdout() {
  Send();
  return TakeOutputFailure();
}

Outcome StdoutRefusal() {
  if (g_output_refusal == 0) return {};
  return Failed(g_output_refusal, kTransfer);
}

void WriteStderr(std::string_view text) {
  Send();
  WriteAll(STDERR_FILENO, text.data(), text.size());
}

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
  Send();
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

namespace {

// After the read-write open of `fd`: a narrower access where that one was refused, and the
// file adopted.
Outcome OpenNarrower(const Folder& folder, int fd, Distrust distrust, Reached* reached,
                     FileHandle* handle) {
  int refusal = 0;
  for (int flags : {O_WRONLY, O_RDONLY}) {
    if (fd >= 0 || distrust != Distrust::kNone || !IsAccessRefusal(errno)) break;
    if (refusal == 0) refusal = errno;
    fd = OpenName(folder, flags, &distrust, reached);
  }
  if (distrust != Distrust::kNone) return Distrusted(distrust);
  if (fd < 0) return Failed(errno, kOpen);
  return Adopt(fd, *reached, refusal, handle);
}

// The opens of the state file; each works in one folder, opened once.
enum class OpenKind { kShared, kSharedIfPresent, kReading };

// A file missing from a folder that was removed while the program stood in it fails as in a
// folder that does not exist.
Outcome OpenIn(const Folder& folder, OpenKind kind, FileHandle* handle, bool* missing) {
  Distrust distrust = Distrust::kNone;
  Reached reached;
  int flags = kind == OpenKind::kReading ? O_RDONLY : O_RDWR;
  int fd = OpenName(folder, flags, &distrust, &reached);
  *missing = fd < 0 && distrust == Distrust::kNone && errno == ENOENT;
  if (*missing && folder.gone) {
    *missing = false;
    return Failed(ENOENT, kOpen);
  }
  if (*missing && kind == OpenKind::kShared) {
    fd = OpenName(folder, O_RDWR | O_CREAT, &distrust, &reached);
    if (fd < 0 && distrust == Distrust::kNone) return Failed(errno, kOpen);
    *missing = false;
    handle->created = fd >= 0;
  }
  if (*missing) return {0, strerror(ENOENT)};
  if (kind == OpenKind::kReading) {
    if (distrust != Distrust::kNone) return Distrusted(distrust);
    if (fd < 0) return Failed(errno, kOpen);
    return Adopt(fd, reached, 0, handle);
  }
  return OpenNarrower(folder, fd, distrust, &reached, handle);
}

Outcome OpenStateName(const char* name, OpenKind kind, FileHandle* handle, bool* missing) {
  Send();
  Folder folder;
  *missing = false;
  Outcome outcome = OpenFolder(name, &folder);
  if (outcome.error == 0) outcome = OpenIn(folder, kind, handle, missing);
  CloseFolder(folder);
  if (outcome.error != 0) handle->created = false;
  return outcome;
}

}  // namespace

Outcome OpenSharedFile(const char* name, FileHandle* handle) {
  bool missing = false;
  return OpenStateName(name, OpenKind::kShared, handle, &missing);
}

Outcome OpenSharedFileIfPresent(const char* name, FileHandle* handle, bool* missing) {
  Outcome outcome = OpenStateName(name, OpenKind::kSharedIfPresent, handle, missing);
  return *missing ? Outcome{} : outcome;
}

// The effective user's right to add a name to the folder, as the open that creates it checks.
Outcome ProbeCreate(const char* name) {
  Send();
  Folder folder;
  Outcome outcome = OpenFolder(name, &folder);
  CloseFolder(folder);
  if (outcome.error != 0) return outcome;
  if (folder.gone) return Failed(ENOENT, kOpen);
  if (faccessat(AT_FDCWD, FolderOf(name).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return Failed(errno, kOpen);
  }
  return {};
}

Outcome ProbeWrite(FileHandle handle) {
  Send();
  if (handle.refusal != 0) return Failed(handle.refusal, kTransfer);
  return {};
}

Outcome OpenFileForReading(const char* name, FileHandle* handle, bool* missing) {
  return OpenStateName(name, OpenKind::kReading, handle, missing);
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
  Send();
  *got = 0;
  while (*got < size) {
    ssize_t n = pread(Descriptor(handle), data + *got, size - *got,
                      static_cast<off_t>(offset + static_cast<int64_t>(*got)));
    if (n < 0 && errno == EINTR) continue;
    // A file opened write-only fails its reads as its read-write open was refused.
    if (n < 0 && errno == EBADF && handle.refusal != 0) return Failed(handle.refusal, kTransfer);
    if (n < 0) return Failed(errno, kTransfer);
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return {};
}

Outcome WriteAt(FileHandle handle, int64_t offset, const char* data, size_t size, size_t* put) {
  Send();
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
  Send();
  struct stat info {};
  if (fstat(Descriptor(handle), &info) != 0) return Failed(errno, kTransfer);
  *length = info.st_size;
  return {};
}

Outcome CutFile(FileHandle handle, int64_t length) {
  Send();
  int result;
  do {
    result = ftruncate(Descriptor(handle), static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result != 0 ? Failed(errno, kTransfer) : Outcome{};
}

Outcome SyncFile(FileHandle handle) {
  Send();
  int result;
  do {
    result = fdatasync(Descriptor(handle));
  } while (result != 0 && errno == EINTR);
  // A device that keeps no data of its own (a terminal, /dev/full) has nothing to put on disk.
  if (result != 0 && errno == EINVAL) return {};
  return result != 0 ? Failed(errno, kTransfer) : Outcome{};
}

namespace {

// A file system without locks, or a kernel without the lock calls, answers so; any other
// failure of a lock call is a failure of the run.
bool HasNoLocks(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

Outcome LockFailed(int err, LockState* state) {
  if (!HasNoLocks(err)) return Failed(err, kTransfer);
  *state = LockState::kUnsupported;
  return {};
}

int FcntlRetrying(int fd, int command, struct flock* range) {
  int result;
  do {
    result = fcntl(fd, command, range);
  } while (result != 0 && errno == EINTR);
  return result;
}

struct flock CodeByte(int code, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = kFirstCodeLockByte + code;
  range.l_len = 1;
  return range;
}

// The file again, read-only and for the command to inherit, reached as the open reached it and
// taken only where it is the very file that is open.
Outcome OpenForTheCommand(const FileHandle& handle, const char* name, int* fd) {
  int flags = O_RDONLY | O_NOCTTY | O_NONBLOCK | (handle.through_link ? 0 : O_NOFOLLOW);
  do {
    *fd = open(name, flags);
  } while (*fd < 0 && errno == EINTR);
  if (*fd < 0) return Failed(errno, kTransfer);
  struct stat file {};
  if (fstat(*fd, &file) == 0 && static_cast<uint64_t>(file.st_dev) == handle.device &&
      static_cast<uint64_t>(file.st_ino) == handle.inode) {
    return {};
  }
  close(*fd);
  *fd = -1;
  return {kFileNotFound, "removed, renamed or replaced since it was opened"};
}

}  // namespace

// flock, not fcntl locks: an fcntl lock belongs to the process and goes with the close of any
// descriptor of the file, while a flock lock belongs to this one open of it.
Outcome LockFile(FileHandle handle, int wait_ms, LockState* state) {
  Send();
  long waited_ns = 0;
  *state = LockState::kLocked;
  while (flock(Descriptor(handle), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LockFailed(errno, state);
    if (waited_ns >= wait_ms * 1000000L) {
      *state = LockState::kHeldElsewhere;
      return {};
    }
    Pause(kLockPollNanoseconds);
    waited_ns += kLockPollNanoseconds;
  }
  return {};
}

void UnlockFile(FileHandle handle) {
  Send();
  flock(Descriptor(handle), LOCK_UN);
}

// An open file description's read lock, held through a descriptor that the command inherits: it
// lasts while any process of the command keeps that descriptor, even after this program is
// gone, and a run that wants the code asks whether a write lock could be had. The file's lock
// makes the question and the taking one step.
Outcome LockCode(FileHandle* handle, const char* name, int code, LockState* state) {
  Send();
  *state = LockState::kLocked;
  int fd = -1;
  Outcome outcome = OpenForTheCommand(*handle, name, &fd);
  if (outcome.error != 0) return outcome;
  struct flock asked = CodeByte(code, F_WRLCK);
  struct flock taken = CodeByte(code, F_RDLCK);
  if (FcntlRetrying(fd, F_OFD_GETLK, &asked) != 0 || FcntlRetrying(fd, F_OFD_SETLK, &taken) != 0) {
    int err = errno;
    close(fd);
    if (err == EAGAIN || err == EACCES) {
      *state = LockState::kHeldElsewhere;
      return {};
    }
    return LockFailed(err, state);
  }
  if (asked.l_type != F_UNLCK) {
    close(fd);
    *state = LockState::kHeldElsewhere;
    return {};
  }
  handle->command_value = fd;
  return {};
}

Outcome IsSameFile(FileHandle handle, const char* name, bool* same) {
  Send();
  struct stat named {};
  *same = false;
  if (stat(name, &named) != 0) {
    // Only a name that names nothing, or names no file the program may look at, is another
    // file; any other failure is the system's.
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ELOOP) return {};
    return Failed(errno, kTransfer);
  }
  *same = static_cast<uint64_t>(named.st_dev) == handle.device &&
          static_cast<uint64_t>(named.st_ino) == handle.inode;
  return {};
}

// syncfs puts the whole file system on the disk, the command's copy with it where it lies
// there; without it, sync puts every file system there.
Outcome SyncFileSystem(FileHandle handle) {
  Send();
  if (syncfs(Descriptor(handle)) == 0) return {};
  if (errno != ENOSYS) return Failed(errno, kTransfer);
  sync();
  return {};
}

void CloseFile(FileHandle handle) {
  Send();
  close(Descriptor(handle));
  if (handle.command_value >= 0) close(static_cast<int>(handle.command_value));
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
  Send();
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

namespace {

bool ShowsMinute(const struct tm& fields, const LocalTime& time) {
  return fields.tm_year == time.year - 1900 && fields.tm_mon == time.month - 1 &&
         fields.tm_mday == time.day && fields.tm_hour == time.hour && fields.tm_min == time.minute;
}

// mktime's moment for the minute of `time` with the given summer-time flag; `*shown` tells
// whether the system shows that very minute for it.
bool MomentAs(const LocalTime& time, int is_summer_time, time_t* moment, bool* shown) {
  struct tm fields {};
  fields.tm_year = time.year - 1900;
  fields.tm_mon = time.month - 1;
  fields.tm_mday = time.day;
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_isdst = is_summer_time;
  *moment = mktime(&fields);
  *shown = ShowsMinute(fields, time);
  return *moment != static_cast<time_t>(-1);
}

// No change of the zone's offset within a day either side of the moment, so that its minute is
// shown once and only then.
bool OffsetSteadyAround(time_t moment) {
  constexpr time_t kDay = 24 * 60 * 60;
  time_t before = moment - kDay;
  time_t after = moment + kDay;
  struct tm at {};
  struct tm earlier {};
  struct tm later {};
  return localtime_r(&moment, &at) != nullptr && localtime_r(&before, &earlier) != nullptr &&
         localtime_r(&after, &later) != nullptr && earlier.tm_gmtoff == at.tm_gmtoff &&
         later.tm_gmtoff == at.tm_gmtoff;
}

}  // namespace

bool SecondsOfLocalTime(const LocalTime& time, int64_t* seconds) {
  // Most minutes lie far from any change of the offset: the system's own choice of the flag is
  // then the only one. Asking for a flag that the zone does not use near the date would make
  // mktime search the calendar for months, at a cost of about 200,000 instructions.
  time_t moment = 0;
  bool shown = false;
  if (MomentAs(time, -1, &moment, &shown) && shown && OffsetSteadyAround(moment)) {
    *seconds = static_cast<int64_t>(moment);
    return true;
  }
  // Each flag is tried, so that a minute shown twice, when summer time ends, counts as its
  // first showing whatever mktime would guess.
  bool found = false;
  time_t earliest = 0;
  for (int is_summer_time : {1, 0}) {
    if (!MomentAs(time, is_summer_time, &moment, &shown) || !shown ||
        (found && moment >= earliest)) {
      continue;
    }
    earliest = moment;
    found = true;
  }
  // A minute that the clock skips is moved as mktime moves it.
  if (!found && !MomentAs(time, -1, &earliest, &shown)) return false;
  *seconds = static_cast<int64_t>(earliest);
  return true;
}

void ExitProcess(int status) {
  Send();
  _exit(status);
}

}  // namespace platform
