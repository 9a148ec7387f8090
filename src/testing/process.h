// The test's own process where the standard library has no word for it: child processes, the
// user it runs as, its environment and its standard output.
#pragma once

#include <cstdlib>
#include <string>

namespace testing_support {

/// Starts a copy of this process: the child's id in the parent, 0 in the child, -1 on failure.
int StartChild();

/// Runs `work` in a child process, which then ends at once with the status `work` returns.
/// Gives the child's id.
template <typename Work>
int RunInChild(Work work) {
  int child = StartChild();
  if (child == 0) std::_Exit(work());
  return child;
}

/// Waits for the child to end: its exit status, or -1 when a signal ended it or it is no child.
int WaitForChild(int child);

/// Starts a child that swaps two names, each for the other in one step, over and over until it is
/// stopped, as a user who may change their folder could; gives its id.
int StartSwappingNames(const std::string& first, const std::string& second);

/// True while a process of that id runs (one that has ended but is not yet collected does not).
bool ProcessRuns(int pid);

/// Ends a child at once and collects it.
void StopChild(int child);

/// When the tests run as root, makes this process the user and group `id`, with no other
/// groups, for good; false when that fails.
bool GiveUpRoot(int id);

/// Sets the variable `name` of this process's environment to `value`.
void SetVariable(const std::string& name, const std::string& value);

/// Removes the variable `name` from this process's environment.
void RemoveVariable(const std::string& name);

/// Sends this process's standard output to a file, created or emptied, while it lives, the
/// program's gathered output included; then gives the earlier standard output back.
struct OutputToFile {
  explicit OutputToFile(const std::string& path);
  ~OutputToFile();
  OutputToFile(const OutputToFile&) = delete;
  OutputToFile& operator=(const OutputToFile&) = delete;
  int file;   ///< the file's descriptor
  int saved;  ///< a copy of the earlier standard output
};

}  // namespace testing_support
