#include <string>

#include "error_number.h"
#include "platform/windows_support.h"

namespace platform {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

struct SystemErrorMapping {
  DWORD error;
  ErrorNumber on_open;
  ErrorNumber on_transfer;
  bool device_failure;     // also ends the program when it refuses a write to standard output
  int on_char_device = 0;  // on a character device, when it differs from a disk
};

// The one table from the system's error codes to the program's error numbers (documented in
// doc/windows.md).
constexpr SystemErrorMapping kSystemErrorMappings[] = {
    {ERROR_FILE_NOT_FOUND, kPathNotFound, kPathFileAccessError, false},
    {ERROR_PATH_NOT_FOUND, kPathNotFound, kPathFileAccessError, false},
    {ERROR_INVALID_DRIVE, kPathNotFound, kPathFileAccessError, false},
    {ERROR_DIRECTORY, kPathNotFound, kPathFileAccessError, false},
    {ERROR_ACCESS_DENIED, kPathFileAccessError, kPathFileAccessError, false},
    {ERROR_INVALID_HANDLE, kPathFileAccessError, kPathFileAccessError, false},
    {ERROR_INVALID_NAME, kBadFileNameOrNumber, kBadFileNameOrNumber, false},
    {ERROR_SHARING_VIOLATION, kPermissionDenied, kPermissionDenied, true},
    {ERROR_LOCK_VIOLATION, kPermissionDenied, kPermissionDenied, true},
    {ERROR_WRITE_PROTECT, kPermissionDenied, kPermissionDenied, true},
    {ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles, kTooManyFiles, false},
    {ERROR_DISK_FULL, kTooManyFiles, kDiskFull, false},
    {ERROR_HANDLE_DISK_FULL, kTooManyFiles, kDiskFull, false},
    {kDiskQuotaExceeded, kTooManyFiles, kDiskFull, false},
    {ERROR_FILE_TOO_LARGE, kPathFileAccessError, kDiskFull, false},
    // The device failures, the system's codes of the critical errors of a drive or printer.
    {ERROR_BAD_UNIT, kDeviceUnavailable, kDeviceUnavailable, true},
    {ERROR_NOT_READY, kDiskNotReady, kDiskNotReady, true, kDeviceTimeout},
    {ERROR_NOT_DOS_DISK, kDiskMediaError, kDiskMediaError, true, kDeviceIoError},
    {ERROR_OUT_OF_PAPER, kOutOfPaper, kOutOfPaper, true},
    {ERROR_WRITE_FAULT, kDeviceFault, kDeviceFault, true},
    {ERROR_BAD_COMMAND, kDeviceIoError, kDeviceIoError, true},
    {ERROR_CRC, kDeviceIoError, kDeviceIoError, true},
    {ERROR_BAD_LENGTH, kDeviceIoError, kDeviceIoError, true},
    {ERROR_SEEK, kDeviceIoError, kDeviceIoError, true},
    {ERROR_SECTOR_NOT_FOUND, kDeviceIoError, kDeviceIoError, true},
    {ERROR_READ_FAULT, kDeviceIoError, kDeviceIoError, true},
    {ERROR_GEN_FAILURE, kDeviceIoError, kDeviceIoError, true},
    {ERROR_SEM_TIMEOUT, kDeviceTimeout, kDeviceTimeout, true},
    {ERROR_DEV_NOT_EXIST, kDeviceUnavailable, kDeviceUnavailable, false},
    {ERROR_BAD_NETPATH, kDeviceUnavailable, kDeviceUnavailable, false},
    {ERROR_BAD_NET_NAME, kDeviceUnavailable, kDeviceUnavailable, false},
    {ERROR_NETNAME_DELETED, kDeviceUnavailable, kDeviceUnavailable, false},
    {ERROR_NOT_ENOUGH_MEMORY, kOutOfMemory, kOutOfMemory, false},
    {ERROR_OUTOFMEMORY, kOutOfMemory, kOutOfMemory, false},
};

constexpr ErrorNumber kUnmappedError = kPathFileAccessError;
const SystemErrorMapping* MappingOf(DWORD error) {
  for (const SystemErrorMapping& row : kSystemErrorMappings) {
    if (row.error == error) return &row;
  }
  return nullptr;
}

}  // namespace

int ErrorNumberFor(DWORD error, Action action) {
  const SystemErrorMapping* row = MappingOf(error);
  if (row == nullptr) return kUnmappedError;
  if (action == kCharDeviceTransfer && row->on_char_device != 0) return row->on_char_device;
  return action == kOpen ? row->on_open : row->on_transfer;
}

Action TransferOn(HANDLE handle) {
  return GetFileType(handle) == FILE_TYPE_CHAR ? kCharDeviceTransfer : kTransfer;
}

// The system's own text of an error, without its closing period and line end.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text == nullptr ? L"" : text, size);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  if (message.empty()) return "system error " + std::to_string(error);
  return Narrow(message);
}

Outcome Failed(DWORD error, Action action) {
  return {ErrorNumberFor(error, action), SystemMessage(error)};
}

// A device failure ends the program; a full disk or a closed pipe only loses the bytes.
int DeviceFailureNumber(unsigned long error, bool char_device) {
  const SystemErrorMapping* row = MappingOf(error);
  if (row == nullptr || !row->device_failure) return 0;
  return ErrorNumberFor(error, char_device ? kCharDeviceTransfer : kTransfer);
}

}  // namespace platform
