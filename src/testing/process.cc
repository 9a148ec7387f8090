#include "testing/process.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/output.h"

namespace testing_support {

int StartChild() { return fork(); }

int WaitForChild(int child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  // Only the low eight bits of a status arrive: a child ending with 256 gives 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int StartSwappingNames(const std::string& first, const std::string& second) {
  return RunInChild([&first, &second] {
    for (;;) renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE);
    return 0;
  });
}

// An ended process that no one has collected yet (where no init collects the orphans) is no
// longer running.
bool ProcessRuns(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] != 'Z';
}

void StopChild(int child) {
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

bool GiveUpRoot(int id) {
  if (geteuid() != 0) return true;
  // The user goes last: once it is no longer root, the system would refuse to change the groups.
  return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(id)) == 0 &&
         setuid(static_cast<uid_t>(id)) == 0;
}

void SetVariable(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void RemoveVariable(const std::string& name) { unsetenv(name.c_str()); }

OutputToFile::OutputToFile(const std::string& path)
    : file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)), saved(dup(STDOUT_FILENO)) {
  // Output gathered earlier belongs to the old target, so it leaves before the descriptor changes.
  platform::SendStdout();
  dup2(file, STDOUT_FILENO);
}

// The program gathers its output: what it holds goes to the file before the file goes.
OutputToFile::~OutputToFile() {
  platform::SendStdout();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(file);
}

}  // namespace testing_support
