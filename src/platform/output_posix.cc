#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "error_number.h"
#include "platform/errors_posix.h"
#include "platform/flush.h"
#include "platform/output.h"

namespace platform {
namespace {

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

// Standard output is gathered here and sent in one write where the flush rule of flush.h says.
// A device failure met in a send is given once, by the next call that sends.
constexpr size_t kGatherLimit = 4096;
char g_gathered[kGatherLimit];
size_t g_gathered_size = 0;
int g_device_failure = 0;  // the error number of the first device failure met
bool g_device_failure_given = false;
int g_refusal = 0;  // errno of the first write refused, whatever its cause

void SendBytes(const char* data, size_t size) {
  // A hardware failure ends the program; a full disk or a closed pipe only loses the bytes.
  int err = WriteAll(STDOUT_FILENO, data, size);
  if (err != 0 && g_refusal == 0) g_refusal = err;
  if (err == EIO && g_device_failure == 0) g_device_failure = ErrorNumberFor(EIO, kTransfer);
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

// Kept out of line, so that the common piece in WriteStdout saves no registers.
__attribute__((noinline)) void GatherPiece(const char* data, size_t size) {
  if (size > kGatherLimit - g_gathered_size) Send();
  if (size >= kGatherLimit) {
    SendBytes(data, size);
  } else {
    memcpy(g_gathered + g_gathered_size, data, size);
    g_gathered_size += size;
  }
}

}  // namespace

void WriteStdout(const char* data, size_t size) {
  // The common piece: a few bytes, and room for them.
  if (size <= 16 && size <= kGatherLimit - g_gathered_size) {
    CopySmall(g_gathered + g_gathered_size, data, size);
    g_gathered_size += size;
    return;
  }
  GatherPiece(data, size);
}

// A terminal wraps only before the character after its last column, so a fitted line of its
// exact width and its line end stay one line: both kinds of text go out alike.
void WritePlainStdout(const char* data, size_t size) { WriteStdout(data, size); }

void SendBeforeSeen() { Send(); }

Outcome TakeDeviceFailure() {
  if (g_device_failure == 0 || g_device_failure_given) return {};
  g_device_failure_given = true;
  return {g_device_failure, std::string("standard output: ") + MessageOf(g_device_failure)};
}

Outcome EndOutput() {
  SendBeforeSeen();
  return TakeDeviceFailure();
}

Outcome StdoutRefusal() {
  if (g_refusal == 0) return {};
  Outcome refusal = Failed(g_refusal, kTransfer);
  refusal.reason = "standard output: " + refusal.reason;
  return refusal;
}

Outcome WriteStderr(std::string_view text) {
  SendBeforeSeen();
  Outcome failure = TakeDeviceFailure();
  if (failure.error != 0) return failure;
  WriteAll(STDERR_FILENO, text.data(), text.size());
  return {};
}

}  // namespace platform
