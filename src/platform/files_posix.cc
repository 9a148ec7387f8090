#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "error_number.h"
#include "platform/errors_posix.h"
#include "platform/files.h"
#include "platform/flush.h"

namespace platform {
namespace {

constexpr long kLockPollNanoseconds = 10 * 1000 * 1000;
// The codes' locks lie far beyond the records, one byte each from 2^40 + 1, the bytes that
// Windows uses too.
constexpr off_t kFirstCodeLockByte = (off_t{1} << 40) + 1;

// Refusals after which a narrower access is tried.
bool IsAccessRefusal(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY;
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

// The running user, as the system told the program at its start: every open's checks compare
// owners with it.
uid_t RunningUser() { return static_cast<uid_t>(getauxval(AT_EUID)); }

// The folder that holds the file's name, opened once for the opens and checks that follow, so
// that each of them sees the same folder. The current folder needs no open: "." is always it.
// What it allows is looked at only where a check needs it: a file of the running user's own
// with one name needs none.
struct Folder {
  int fd = AT_FDCWD;
  const char* base = nullptr;      // the file's name in it
  bool known = false;              // what follows was read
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
  if (slash == nullptr) return {};
  folder->fd = open(FolderOf(name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder->fd < 0) return Failed(errno, kOpen);
  return {};
}

// Reads what the folder allows; a folder that cannot be looked at is taken as one that others
// may change.
const Folder& Known(Folder* folder) {
  if (folder->known) return *folder;
  folder->known = true;
  struct stat info {};
  int result = folder->fd == AT_FDCWD ? stat(".", &info) : fstat(folder->fd, &info);
  if (result != 0) {
    folder->others_may_write = folder->others_may_change = true;
    return *folder;
  }
  folder->others_may_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  folder->others_may_change = folder->others_may_write || info.st_uid != RunningUser();
  // A folder that was removed while the program stood in it still answers, with no links left.
  folder->gone = info.st_nlink == 0;
  return *folder;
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
int OpenLink(Folder* folder, int flags, Distrust* distrust) {
  if (Known(folder).others_may_change) {
    *distrust = Distrust::kLinkInSharedFolder;
    return -1;
  }
  struct stat link {};
  if (fstatat(folder->fd, folder->base, &link, AT_SYMLINK_NOFOLLOW) != 0 ||
      link.st_uid != RunningUser()) {
    *distrust = Distrust::kLink;
    return -1;
  }
  return OpenInFolder(*folder, flags);
}

// What the open reached, never the name: in a folder that others may write, a file of another
// user may have been planted to give the run its cursor and stamps; where others may change the
// folder, a second name may be a hard link to a file that the run must not write.
Distrust DistrustOf(Folder* folder, const struct stat& file) {
  bool more_names = S_ISREG(file.st_mode) && file.st_nlink > 1;
  if (file.st_uid == RunningUser() && !more_names) return Distrust::kNone;
  if (file.st_uid != RunningUser() && Known(folder).others_may_write) {
    return Distrust::kPlantedFile;
  }
  if (more_names && Known(folder).others_may_change) return Distrust::kMoreNames;
  return Distrust::kNone;
}

// What an open reached.
struct Reached {
  struct stat file {};
  bool through_link = false;
};

// Opens the name in the folder, or the file that a link the checks allow names, and reads what
// it reached into `*reached`; `*distrust` tells why the name may not be used.
int OpenName(Folder* folder, int flags, Distrust* distrust, Reached* reached) {
  int fd = OpenInFolder(*folder, flags | O_NOFOLLOW);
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
  // Of the flags this sets, the open set only O_NONBLOCK, which a regular file's reads and
  // writes never heed.
  if (S_ISCHR(file.st_mode)) fcntl(fd, F_SETFL, 0);
  handle->value = fd;
  handle->keeps_data = S_ISREG(file.st_mode);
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

void Pause(long nanoseconds) {
  struct timespec pause = {0, nanoseconds};
  nanosleep(&pause, nullptr);
}

// After the read-write open of `fd`: a narrower access where that one was refused, and the
// file adopted.
Outcome OpenNarrower(Folder* folder, int fd, Distrust distrust, Reached* reached,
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
Outcome OpenIn(Folder* folder, OpenKind kind, FileHandle* handle, bool* missing) {
  Distrust distrust = Distrust::kNone;
  Reached reached;
  int flags = kind == OpenKind::kReading ? O_RDONLY : O_RDWR;
  int fd = OpenName(folder, flags, &distrust, &reached);
  *missing = fd < 0 && distrust == Distrust::kNone && errno == ENOENT;
  if (*missing && Known(folder).gone) {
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
  Folder folder;
  *missing = false;
  Outcome outcome = OpenFolder(name, &folder);
  if (outcome.error == 0) outcome = OpenIn(&folder, kind, handle, missing);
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
  Folder folder;
  Outcome outcome = OpenFolder(name, &folder);
  bool gone = outcome.error == 0 && Known(&folder).gone;
  CloseFolder(folder);
  if (outcome.error != 0) return outcome;
  if (gone) return Failed(ENOENT, kOpen);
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

// The file again, read-only and for the command to inherit: the very file that is open.
Outcome OpenForTheCommand(const FileHandle& handle, const char* name, int* fd) {
  constexpr int kFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK;
  // The open file itself, through the system's view of this process: no name is looked up.
  std::string self = "/proc/self/fd/" + std::to_string(handle.value);
  do {
    *fd = open(self.c_str(), kFlags);
  } while (*fd < 0 && errno == EINTR);
  if (*fd >= 0) return {};
  // Without that view (a chroot without /proc), the name, where it still names the open file.
  do {
    *fd = open(name, kFlags | (handle.through_link ? 0 : O_NOFOLLOW));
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
  long waited_ns = 0;
  *state = LockState::kLocked;
  while (flock(Descriptor(handle), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LockFailed(errno, state);
    if (waited_ns >= wait_ms * 1000000L) {
      *state = LockState::kHeldElsewhere;
      return {};
    }
    // What the screen shows is out while the lock is waited for.
    if (waited_ns == 0) SendBeforeSeen();
    Pause(kLockPollNanoseconds);
    waited_ns += kLockPollNanoseconds;
  }
  return {};
}

void UnlockFile(FileHandle handle) { flock(Descriptor(handle), LOCK_UN); }

// An open file description's read lock, held through a descriptor that the command inherits: it
// lasts while any process of the command keeps that descriptor, even after this program is
// gone, and a run that wants the code asks whether a write lock could be had. The file's lock
// makes the question and the taking one step.
Outcome LockCode(FileHandle* handle, const char* name, int code, LockState* state) {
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
  if (syncfs(Descriptor(handle)) == 0) return {};
  if (errno != ENOSYS) return Failed(errno, kTransfer);
  sync();
  return {};
}

void CloseFile(FileHandle handle) {
  close(Descriptor(handle));
  if (handle.command_value >= 0) close(static_cast<int>(handle.command_value));
}

}  // namespace platform
