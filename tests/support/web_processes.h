// Finds the WebKit web processes this test process started (also inside
// bubblewrap), by walking /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tembrix::test {

// Every descendant of `parent` whose name is `name` (as /proc/PID/comm shows
// it: the first 15 bytes).
std::vector<pid_t> descendantsNamed(pid_t parent, const std::string& name);

// This process's web processes, newest (highest PID) last.
std::vector<pid_t> webProcesses();

// The name of a process (its comm), or "" when it is gone.
std::string processName(pid_t pid);
// The parent of a process, or 0 when it is gone.
pid_t parentOf(pid_t pid);

}  // namespace tembrix::test
