#include <errno.h>
#include <string.h>
#include <unistd.h>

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

}  // namespace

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

Outcome SendBeforeSeen() {
  Send();
  return {};
}

}  // namespace platform
