#include "testing/binary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "testing/process.h"

extern char** environ;

namespace testing_support {

namespace {

bool HasName(const std::string& entry, const std::string& name) {
  return entry.compare(0, name.size() + 1, name + "=") == 0;
}

std::vector<std::string> Environment(const RunOptions& options) {
  std::vector<std::string> names;
  names.push_back("TZ");
  names.push_back("TAVISEL_TEST_CLOCK");
  for (const std::string& entry : options.env) names.push_back(entry.substr(0, entry.find('=')));
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const std::string& name : names) replaced = replaced || HasName(*entry, name);
    if (!replaced) result.push_back(*entry);
  }
  // UTC unless the test names a zone of its own.
  bool own_zone = false;
  for (const std::string& entry : options.env) own_zone = own_zone || HasName(entry, "TZ");
  if (!own_zone) result.push_back("TZ=UTC");
  if (!options.clock.empty()) result.push_back("TAVISEL_TEST_CLOCK=" + options.clock);
  for (const std::string& entry : options.env) result.push_back(entry);
  return result;
}

std::string Program(const RunOptions& options) {
  if (!options.program.empty()) return options.program;
  return options.clock.empty() ? TAVISEL_BINARY : TAVISEL_FIXED_CLOCK_BINARY;
}

std::vector<std::string> Arguments(const RunOptions& options) {
  std::vector<std::string> argv{Program(options)};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  return argv;
}

// A folder that every user may enter, removed when the process that made it ends; a forked
// child that ends through exit() leaves it to its parent.
struct SharedFolder {
  std::string path;
  pid_t owner = getpid();
  SharedFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavisel-programs-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr && chmod(pattern.c_str(), 0755) == 0) path = pattern;
  }
  ~SharedFolder() {
    std::error_code ignored;
    if (getpid() == owner && !path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// The options with the built program replaced by a copy that another user can reach: the build
// tree may lie in a home folder that only its owner may enter, as root's does. Made before the
// fork, so that the copy outlives no test.
RunOptions ForTheirUser(const RunOptions& options) {
  if (options.uid < 0 || !options.program.empty() || !RunningAsRoot()) return options;
  static SharedFolder shared;
  std::filesystem::path source = Program(options);
  std::filesystem::path copy = std::filesystem::path(shared.path) / source.filename();
  std::error_code error;
  if (!std::filesystem::exists(copy, error)) std::filesystem::copy_file(source, copy, error);
  RunOptions run = options;
  // A failed copy leaves a path that cannot run, so the test fails on exit status 127.
  run.program = copy.string();
  return run;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A filter of the kernel's on this process and all it starts: every wait for a child (waitid,
// and wait4 under waitpid) fails with ECHILD.
void LoseChildStatuses() {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_waitid, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_wait4, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ECHILD),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    _exit(123);
  }
}

// Makes `fd` the terminal side of a pseudo-terminal whose other side is closed, as a terminal
// that was hung up: every write to it fails with EIO, a device failure.
void GiveGoneTerminal(int fd) {
  int controller = -1;
  int terminal = -1;
  if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) return;
  close(controller);
  dup2(terminal, fd);
  close(terminal);
}

// In the child: enter the folder and become the program.
[[noreturn]] void Exec(const std::string& dir, const RunOptions& options) {
  std::vector<std::string> argv = Arguments(options);
  std::vector<std::string> env = Environment(options);
  if (options.uid >= 0 && !GiveUpRoot(options.uid)) _exit(125);
  if (chdir(dir.c_str()) != 0) _exit(126);
  if (options.remove_dir && rmdir(dir.c_str()) != 0) _exit(124);
  if (!options.interrupt_when.empty() || !options.kill_when.empty()) setpgid(0, 0);
  if (!options.stdin_path.empty()) dup2(open(options.stdin_path.c_str(), O_RDONLY), STDIN_FILENO);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  for (int signal_number : options.ignored_signals) signal(signal_number, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal_number : options.blocked_signals) sigaddset(&blocked, signal_number);
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
  if (options.memory_limit >= 0) {
    struct rlimit limit = {static_cast<rlim_t>(options.memory_limit),
                           static_cast<rlim_t>(options.memory_limit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (options.file_size_limit >= 0) {
    struct rlimit limit = {static_cast<rlim_t>(options.file_size_limit),
                           static_cast<rlim_t>(options.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.status_lost) LoseChildStatuses();
  execvpe(argv[0].c_str(), Pointers(argv).data(), Pointers(env).data());
  _exit(127);
}

// In the child of a terminal: the program in a group of its own, which is not the terminal's
// foreground; this process waits for it and ends with its status, or 99 when it was stopped.
[[noreturn]] void ExecInBackground(const std::string& dir, const RunOptions& options) {
  pid_t program = fork();
  if (program == 0) {
    setpgid(0, 0);
    Exec(dir, options);
  }
  int status = 0;
  waitpid(program, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    kill(program, SIGKILL);
    _exit(99);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 98);
}

// Waits for the child, but kills it after 20 seconds, so that a program that hangs fails its
// test instead of holding the suite up.
int Wait(pid_t pid) {
  int status = 0;
  for (int waited_ms = 0; waitpid(pid, &status, WNOHANG) != pid; waited_ms += 10) {
    if (waited_ms == 20000) kill(pid, SIGKILL);
    usleep(10 * 1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads both streams to their ends.
void ReadBoth(int out_fd, std::string* output, int err_fd, std::string* errors) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* texts[2] = {output, errors};
  int open_streams = 2;
  while (open_streams > 0 && poll(fds, 2, 20000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<size_t>(n));
      } else {
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
}

// Reads until the end of the stream or, when `wait_for` is given, until it shows up.
void ReadInto(int fd, std::string* output, const std::string& wait_for) {
  char buffer[4096];
  while (wait_for.empty() || output->find(wait_for) == std::string::npos) {
    struct pollfd poll_fd = {fd, POLLIN, 0};
    if (poll(&poll_fd, 1, 20000) <= 0) return;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    output->append(buffer, static_cast<size_t>(n));
  }
}

// A run that never started fails its test here, with the reason: a machine without
// pseudo-terminals (no /dev/pts) fails each terminal test at once, and says why.
RunResult Unstarted(const char* call) {
  ADD_FAILURE() << call << ": " << std::strerror(errno);
  return {};
}

// Starts the program on a new terminal of 80 by 24 and gives its process, with the terminal's
// master side in `master`, or -1 when no terminal could be had.
pid_t StartOnTerminal(const std::string& dir, const RunOptions& options, int* master) {
  struct winsize size = {};
  size.ws_row = 24;
  size.ws_col = 80;
  RunOptions run = ForTheirUser(options);
  pid_t pid = forkpty(master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (run.background) ExecInBackground(dir, run);
    Exec(dir, run);
  }
  return pid;
}

// The modes of the terminal's other side, set through its master side.
void SetShellModes(int master) {
  struct termios modes {};
  tcgetattr(master, &modes);
  modes.c_lflag |= ICANON | ECHO | ISIG;
  tcsetattr(master, TCSANOW, &modes);
}

// Waits (at most ten seconds) for the file to appear.
void AwaitFile(const std::string& file) {
  for (int i = 0; i < 1000 && access(file.c_str(), F_OK) != 0; ++i) usleep(10000);
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavisel-test-XXXXXX").string();
  path = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

std::string TempDir::File(const std::string& name) const { return path + "/" + name; }

RunResult RunTavisel(const std::string& dir, const RunOptions& options) {
  int pipe_fds[2];
  int err_fds[2];
  if (pipe(pipe_fds) != 0 || pipe(err_fds) != 0) return {};
  // Closed before the fork, so that no process ever holds the reading end.
  const StdoutTarget& out = options.stdout_to;
  if (out.kind == StdoutTarget::kClosedPipe) close(pipe_fds[0]);
  RunOptions run = ForTheirUser(options);
  pid_t pid = fork();
  if (pid < 0) return Unstarted("fork");
  if (pid == 0) {
    int input =
        open(options.stdin_path.empty() ? "/dev/null" : options.stdin_path.c_str(), O_RDONLY);
    dup2(input, STDIN_FILENO);
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(err_fds[1], STDERR_FILENO);
    if (out.kind == StdoutTarget::kFile) dup2(open(out.path.c_str(), O_WRONLY), STDOUT_FILENO);
    if (out.kind == StdoutTarget::kGoneTerminal) GiveGoneTerminal(STDOUT_FILENO);
    if (out.kind != StdoutTarget::kClosedPipe) close(pipe_fds[0]);
    close(err_fds[0]);
    // Only the standard streams stay, so that a command that outlives the program holds the
    // pipes only where it keeps them.
    close(pipe_fds[1]);
    close(err_fds[1]);
    if (input > STDERR_FILENO) close(input);
    if (out.kind == StdoutTarget::kNone) close(STDOUT_FILENO);
    Exec(dir, run);
  }
  close(pipe_fds[1]);
  close(err_fds[1]);
  if (!options.interrupt_when.empty()) {
    AwaitFile(dir + "/" + options.interrupt_when);
    kill(-pid, SIGINT);
  }
  if (!options.signal_when.empty()) {
    AwaitFile(dir + "/" + options.signal_when);
    kill(pid, options.signal);
    if (options.then_signal != 0) {
      // A moment apart, so that the first arrives first: pending signals come lowest first.
      usleep(100 * 1000);
      kill(pid, options.then_signal);
    }
  }
  if (!options.kill_when.empty()) {
    AwaitFile(dir + "/" + options.kill_when);
    kill(pid, SIGKILL);
    // The command would hold the output open; it goes with the program.
    usleep(50 * 1000);
    kill(-pid, SIGKILL);
  }
  RunResult result;
  if (out.kind == StdoutTarget::kClosedPipe) {
    ReadInto(err_fds[0], &result.errors, "");
  } else {
    ReadBoth(pipe_fds[0], &result.output, err_fds[0], &result.errors);
    close(pipe_fds[0]);
  }
  close(err_fds[0]);
  result.status = Wait(pid);
  return result;
}

HeldLock::HeldLock(const std::string& path, bool read_only)
    : fd(open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CREAT, 0644)) {
  flock(fd, LOCK_EX);
}

HeldLock::~HeldLock() { close(fd); }

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::symlink_status(path, ignored).type() !=
         std::filesystem::file_type::not_found;
}

RunResult RunOnTerminal(const std::string& dir, const RunOptions& options,
                        const std::vector<TerminalStep>& steps) {
  int master = -1;
  pid_t pid = StartOnTerminal(dir, options, &master);
  if (pid < 0) return Unstarted("forkpty");
  RunResult result;
  int status = 0;
  bool ended = false;
  for (const TerminalStep& step : steps) {
    if (!step.wait_for.empty()) ReadInto(master, &result.output, step.wait_for);
    // Past the prompt's pause, so that what comes now is not discarded as typed too early.
    usleep(step.pause_ms * 1000);
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (ended) break;
    ++result.steps_taken;
    if (step.signal != 0) kill(-pid, step.signal);
    if (step.shell_modes) SetShellModes(master);
    if (!step.keys.empty() && write(master, step.keys.data(), step.keys.size()) < 0) break;
    if (step.hang_up) {
      close(master);
      master = -1;
      break;
    }
  }
  if (master >= 0) {
    ReadInto(master, &result.output, "");
    close(master);
  }
  if (!ended) waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void MakeFifo(const std::string& path, int mode) {
  mkfifo(path.c_str(), static_cast<mode_t>(mode));
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

void MakeLink(const std::string& target, const std::string& path, int owner) {
  symlink(target.c_str(), path.c_str());
  if (RunningAsRoot()) lchown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(owner));
}

void ChangeOwner(const std::string& path, int owner) {
  if (RunningAsRoot()) chown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(owner));
}

bool RunningAsRoot() { return geteuid() == 0; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

namespace {

bool IsHexDigit(char byte) { return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F'); }

}  // namespace

std::string WithoutLocation(std::string output) {
  const std::string kBefore = " at address ";
  size_t at = output.find(kBefore);
  if (at == std::string::npos || output.size() < at + kBefore.size() + 9) return output;
  at += kBefore.size();
  for (size_t i = 0; i < 9; ++i) {
    if (i == 4 ? output[at + i] != ':' : !IsHexDigit(output[at + i])) return output;
  }
  return output.replace(at, 9, "XXXX:XXXX");
}

std::string FolderAsDir(std::string text, const std::string& dir) {
  std::string real = std::filesystem::weakly_canonical(dir).string();
  for (size_t at = text.find(real); at != std::string::npos; at = text.find(real, at + 3)) {
    text.replace(at, real.size(), "DIR");
  }
  return text;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
