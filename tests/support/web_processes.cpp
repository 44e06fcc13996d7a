/*
 * Reads process names and parents from /proc and searches the process tree for a name.
 * descendantsNamed first maps parents to children in one pass over /proc, then walks down from the
 * given process.
 */
#include "tests/support/web_processes.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tembrix::test {

std::string processName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

pid_t parentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The name in brackets may hold spaces: the fields after its last ')' are plain.
  const auto end = text.rfind(')');
  // Also covers a process that has gone, whose text is empty.
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 1));
  std::string state;
  pid_t ppid = 0;
  // With "42 (a b) S 7 1", the fields start at "S", so ppid becomes 7.
  fields >> state >> ppid;
  return ppid;
}

std::vector<pid_t> descendantsNamed(pid_t parent, const std::string& name) {
  std::map<pid_t, std::vector<pid_t>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string base = entry.path().filename();
    if (base.empty() || !std::all_of(base.begin(), base.end(), ::isdigit)) continue;
    const pid_t pid = std::stoi(base);
    children[parentOf(pid)].push_back(pid);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> todo = {parent};
  while (!todo.empty()) {
    const pid_t current = todo.back();
    todo.pop_back();
    for (pid_t child : children[current]) {
      if (processName(child) == name) found.push_back(child);
      // Matching or not, each child is searched too, since a wanted process may sit below a
      // wrapper.
      todo.push_back(child);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// "WebKitWebProcess" has 16 characters and comm keeps 15, hence the missing last "s".
std::vector<pid_t> webProcesses() { return descendantsNamed(getpid(), "WebKitWebProces"); }

}  // namespace tembrix::test
