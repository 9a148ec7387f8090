#include <string>

#include "error_number.h"
#include "platform/files.h"
#include "platform/flush.h"
#include "platform/windows_support.h"

namespace platform {
namespace {

constexpr DWORD kLockPollMs = 10;

// The advisory lock is one byte far beyond the records, so that locking denies no program,
// this one included, any read or write of them; the codes' locks are the ten bytes after it.
constexpr DWORD kLockOffsetHigh = 0x100;   // byte 2^40
constexpr DWORD kFirstCodeLockOffset = 1;  // byte 2^40 + 1

// Refusals of an access, after which a narrower one is tried: a missing file or folder is
// none, a holder's share or lock is one.
bool IsAccessRefusal(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
         error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

HANDLE Handle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle.value); }

// The handle stays open while the command runs, so others may also remove or rename the file.
// Without security attributes the handle is not inherited by the command.
HANDLE OpenName(const char* name, DWORD access, DWORD disposition) {
  return CreateFileW(Widen(name).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A file on a disk, or a device that the user named: nothing that could block or mislead a
// record's read or write, as a named pipe could.
Outcome Adopt(HANDLE file, DWORD refusal, FileHandle* handle) {
  DWORD type = GetFileType(file);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
    CloseHandle(file);
    return {kPathFileAccessError, "not a regular file"};
  }
  handle->value = reinterpret_cast<intptr_t>(file);
  handle->keeps_data = type == FILE_TYPE_DISK;
  handle->refusal = static_cast<int>(refusal);
  return {};
}

bool IsDiskFile(FileHandle handle) { return GetFileType(Handle(handle)) == FILE_TYPE_DISK; }

OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

// After the read-write open of `file` failed with `error`: a narrower access where that one was
// refused, and the file adopted.
Outcome OpenNarrower(const char* name, HANDLE file, DWORD error, FileHandle* handle) {
  DWORD refusal = 0;
  for (DWORD access : {static_cast<DWORD>(GENERIC_WRITE), static_cast<DWORD>(GENERIC_READ)}) {
    if (file != INVALID_HANDLE_VALUE || !IsAccessRefusal(error)) break;
    if (refusal == 0) refusal = error;
    file = OpenName(name, access, OPEN_EXISTING);
    error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  }
  if (file == INVALID_HANDLE_VALUE) return Failed(error, kOpen);
  return Adopt(file, refusal, handle);
}

// The folder part of a name, "." for a name without one.
std::string FolderOf(const char* name) {
  std::string text = name;
  size_t slash = text.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? text.substr(0, 1) : text.substr(0, slash);
}

}  // namespace

Outcome OpenSharedFile(const char* name, FileHandle* handle) {
  HANDLE file = OpenName(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  bool created = false;
  if (error == ERROR_FILE_NOT_FOUND) {
    file = OpenName(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return Failed(GetLastError(), kOpen);
    // Another run may have made it in between.
    created = GetLastError() != ERROR_ALREADY_EXISTS;
    error = 0;
  }
  Outcome outcome = OpenNarrower(name, file, error, handle);
  handle->created = created && outcome.error == 0;
  return outcome;
}

Outcome OpenSharedFileIfPresent(const char* name, FileHandle* handle, bool* missing) {
  HANDLE file = OpenName(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  *missing = error == ERROR_FILE_NOT_FOUND;
  if (*missing) return {};
  return OpenNarrower(name, file, error, handle);
}

// The folder opened for adding a file checks the right that creating one needs.
Outcome ProbeCreate(const char* name) {
  HANDLE folder = CreateFileW(Widen(FolderOf(name)).c_str(), FILE_ADD_FILE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return Failed(GetLastError(), kOpen);
  CloseHandle(folder);
  return {};
}

Outcome ProbeWrite(FileHandle handle) {
  if (handle.refusal != 0) return Failed(static_cast<DWORD>(handle.refusal), kTransfer);
  return {};
}

Outcome OpenFileForReading(const char* name, FileHandle* handle, bool* missing) {
  HANDLE file = OpenName(name, GENERIC_READ, OPEN_EXISTING);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  *missing = error == ERROR_FILE_NOT_FOUND;
  if (*missing) return {0, SystemMessage(error)};
  if (file == INVALID_HANDLE_VALUE) return Failed(error, kOpen);
  return Adopt(file, 0, handle);
}

std::string CurrentFolder() {
  DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return "";
  std::wstring path(length, L'\0');
  length = GetCurrentDirectoryW(length, path.data());
  path.resize(length);
  return Narrow(path);
}

// The word comes from the C runtime's argv, in the system's code page.
Outcome ChangeFolder(const std::string& path) {
  if (!SetCurrentDirectoryA(path.c_str())) return Failed(GetLastError(), kOpen);
  return {};
}

Outcome ReadAt(FileHandle handle, int64_t offset, char* data, size_t size, size_t* got) {
  *got = 0;
  while (*got < size) {
    OVERLAPPED at = At(offset + static_cast<int64_t>(*got));
    DWORD n = 0;
    if (!ReadFile(Handle(handle), data + *got, static_cast<DWORD>(size - *got), &n, &at)) {
      DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return Failed(error, TransferOn(Handle(handle)));
    }
    if (n == 0) break;
    *got += n;
  }
  return {};
}

Outcome WriteAt(FileHandle handle, int64_t offset, const char* data, size_t size, size_t* put) {
  OVERLAPPED at = At(offset);
  DWORD n = 0;
  BOOL written = WriteFile(Handle(handle), data, static_cast<DWORD>(size), &n, &at);
  *put = written ? n : 0;
  if (written) return {};
  DWORD error = GetLastError();
  // A file opened with a narrower access fails its writes as its read-write open was refused.
  if (error == ERROR_ACCESS_DENIED && handle.refusal != 0) {
    return Failed(static_cast<DWORD>(handle.refusal), kTransfer);
  }
  return Failed(error, TransferOn(Handle(handle)));
}

// A device keeps no length of its own; it reads as empty.
Outcome FileLength(FileHandle handle, int64_t* length) {
  *length = 0;
  if (!IsDiskFile(handle)) return {};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(Handle(handle), &size)) return Failed(GetLastError(), kTransfer);
  *length = size.QuadPart;
  return {};
}

Outcome CutFile(FileHandle handle, int64_t length) {
  LARGE_INTEGER at{};
  at.QuadPart = length;
  if (!SetFilePointerEx(Handle(handle), at, nullptr, FILE_BEGIN) || !SetEndOfFile(Handle(handle))) {
    return Failed(GetLastError(), kTransfer);
  }
  return {};
}

// A device that keeps no data of its own (NUL, a console) has nothing to put on disk.
Outcome SyncFile(FileHandle handle) {
  if (!IsDiskFile(handle) || FlushFileBuffers(Handle(handle))) return {};
  return Failed(GetLastError(), kTransfer);
}

namespace {

OVERLAPPED LockByte(DWORD offset) {
  OVERLAPPED at{};
  at.Offset = offset;
  at.OffsetHigh = kLockOffsetHigh;
  return at;
}

// Any failure of the lock call but a range that another handle holds, or a file system without
// locks, is the system's, to fail the run with.
Outcome TryLockByte(FileHandle handle, DWORD offset, LockState* state) {
  OVERLAPPED at = LockByte(offset);
  *state = LockState::kLocked;
  // A device (NUL, a console) knows no lock.
  if (!IsDiskFile(handle)) {
    *state = LockState::kUnsupported;
    return {};
  }
  if (LockFileEx(Handle(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &at)) {
    return {};
  }
  DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION) {
    *state = LockState::kHeldElsewhere;
    return {};
  }
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
    *state = LockState::kUnsupported;
    return {};
  }
  return Failed(error, kTransfer);
}

}  // namespace

// A lock belongs to this one open of the file, as on POSIX; it is polled so that the wait has
// a limit, measured by the clock since a Sleep may last longer than asked.
Outcome LockFile(FileHandle handle, int wait_ms, LockState* state) {
  ULONGLONG start = GetTickCount64();
  for (bool waited = false;; waited = true) {
    Outcome outcome = TryLockByte(handle, 0, state);
    if (outcome.error != 0 || *state != LockState::kHeldElsewhere) return outcome;
    if (GetTickCount64() - start >= static_cast<ULONGLONG>(wait_ms)) return {};
    // What the screen shows is out while the lock is waited for.
    if (!waited) SendBeforeSeen();
    Sleep(kLockPollMs);
  }
}

void UnlockFile(FileHandle handle) {
  OVERLAPPED at = LockByte(0);
  UnlockFileEx(Handle(handle), 0, 1, 0, &at);
}

Outcome LockCode(FileHandle* handle, const char* /*name*/, int code, LockState* state) {
  return TryLockByte(*handle, kFirstCodeLockOffset + static_cast<DWORD>(code), state);
}

// The volume and the file's index name a file, whatever its name.
Outcome IsSameFile(FileHandle handle, const char* name, bool* same) {
  *same = false;
  HANDLE named = CreateFileW(Widen(name).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    // Only a name that names nothing, or nothing the program may look at, is another file.
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_ACCESS_DENIED) {
      return {};
    }
    return Failed(error, kTransfer);
  }
  BY_HANDLE_FILE_INFORMATION open_file{};
  BY_HANDLE_FILE_INFORMATION by_name{};
  bool read = GetFileInformationByHandle(Handle(handle), &open_file) &&
              GetFileInformationByHandle(named, &by_name);
  DWORD error = GetLastError();
  CloseHandle(named);
  if (!read) return Failed(error, kTransfer);
  *same = open_file.dwVolumeSerialNumber == by_name.dwVolumeSerialNumber &&
          open_file.nFileIndexHigh == by_name.nFileIndexHigh &&
          open_file.nFileIndexLow == by_name.nFileIndexLow;
  return {};
}

// Only an administrator may flush a whole volume; a copy is its own program's to make durable.
Outcome SyncFileSystem(FileHandle /*handle*/) { return {}; }

void CloseFile(FileHandle handle) { CloseHandle(Handle(handle)); }

}  // namespace platform
