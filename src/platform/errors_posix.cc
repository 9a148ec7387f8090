/*
 * Turns the errno of a failed POSIX call into the program's error number by searching one table,
 * whose rows hold one number for opening and one for moving bytes. Failed pairs that number with
 * the system's message.
 */
#include "platform/errors_posix.h"

#include <errno.h>
#include <string.h>

#include "error_number.h"

namespace platform {
namespace {

struct ErrnoMapping {
  int err;
  // The two differ where the stage matters: ENOSPC gives kTooManyFiles on opening but kDiskFull on
  // a transfer.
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

// Stands in for an errno without a row, whatever the action.
constexpr ErrorNumber kUnmappedError = kPathFileAccessError;
}  // namespace

int ErrorNumberFor(int err, Action action) {
  for (const ErrnoMapping& row : kErrnoMappings) {
    if (row.err == err) return action == kOpen ? row.on_open : row.on_transfer;
  }
  return kUnmappedError;
}

// The text comes from err itself, so it still tells apart errno values that share a number, such
// as EACCES and EPERM.
Outcome Failed(int err, Action action) { return {ErrorNumberFor(err, action), strerror(err)}; }

}  // namespace platform
