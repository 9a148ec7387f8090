// platform/: files and their advisory locks, and the current folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/outcome.h"

namespace platform {

/// An open file. Only the platform source looks inside.
struct FileHandle {
  intptr_t value = -1;
  int refusal = 0;            ///< why read-write access was refused, when a narrower one was taken
  bool created = false;       ///< the open made the file, which was missing
  bool keeps_data = true;     ///< a file on a disk, which reads back what was written to it
  bool through_link = false;  ///< the name was a link, which the open followed
  uint64_t device = 0;        ///< with `inode`, what file the open reached
  uint64_t inode = 0;
  intptr_t command_value = -1;  ///< the descriptor of a code's lock, which the command inherits
};

/// Opens a file of the current folder for reading and writing without any lock, creating it
/// empty when missing, falling back to write-only and then read-only access. Never blocks;
/// refuses anything but a regular file or a character device, a link that another user owns,
/// and, in a folder that others may write, a file that another user owns.
Outcome OpenSharedFile(const char* name, FileHandle* handle);

/// Opens a file for reading only, never creating it; `*missing` tells that it does not exist,
/// and the reason then says so in the system's words. Where its folder is gone, fails as opening
/// it would.
Outcome OpenFileForReading(const char* name, FileHandle* handle, bool* missing);

/// Opens a file as OpenSharedFile does, but never creates it: `*missing` tells that it does not
/// exist, and then nothing is open.
Outcome OpenSharedFileIfPresent(const char* name, FileHandle* handle, bool* missing);

/// What creating the missing file would give, with nothing created: the refusal of a folder that
/// is gone or may not be written.
Outcome ProbeCreate(const char* name);

/// What the first write to a file that OpenSharedFile opened would give where the system refuses
/// its writes, with nothing written.
Outcome ProbeWrite(FileHandle handle);

/// Reads up to `size` bytes at `offset`; `*got` tells how many came before the end of the file.
Outcome ReadAt(FileHandle handle, int64_t offset, char* data, size_t size, size_t* got);

/// Writes `size` bytes at `offset`; `*put` tells how many were stored.
Outcome WriteAt(FileHandle handle, int64_t offset, const char* data, size_t size, size_t* put);

/// The file's length in bytes.
Outcome FileLength(FileHandle handle, int64_t* length);

/// Cuts the file back to `length` bytes.
Outcome CutFile(FileHandle handle, int64_t length);

/// Puts what was written to the file on the disk before it returns.
Outcome SyncFile(FileHandle handle);

/// What a lock call found.
enum class LockState { kLocked, kHeldElsewhere, kUnsupported };

/// Takes the advisory lock of the file, waiting at most `wait_ms` for another holder to let it
/// go; `*state` tells what came of it. Programs that do not lock are never denied reading or
/// writing. Fails where the lock call fails for another reason than a holder or no locks.
Outcome LockFile(FileHandle handle, int wait_ms, LockState* state);

/// Lets the advisory lock of the file go.
void UnlockFile(FileHandle handle);

/// Takes, without waiting, the lock of one backup code (0 to 9) of the open file `name`, held
/// until the command and every process it started have let it go: a byte of its own far beyond
/// the records, locked through a read-only descriptor that the command inherits. Call it under
/// the file's lock; fails as LockFile does, and where `name` no longer names the open file.
Outcome LockCode(FileHandle* handle, const char* name, int code, LockState* state);

/// Tells in `*same` whether `name` still names the open file, and not another file or nothing;
/// fails where the system cannot tell.
Outcome IsSameFile(FileHandle handle, const char* name, bool* same);

/// Puts on the disk what was written to the file system that holds the file, which a copy made
/// there shares; where a system has no such call, every file system.
Outcome SyncFileSystem(FileHandle handle);

/// Closes a file.
void CloseFile(FileHandle handle);

/// The absolute path of the current folder, or "" where the system cannot tell.
std::string CurrentFolder();

/// Makes `path` the current folder, named as the program's arguments name it.
Outcome ChangeFolder(const std::string& path);

}  // namespace platform
