// Runs the GLib main loop in tests until something has happened.
#pragma once

#include <chrono>
#include <functional>

namespace tembrix::test {

// Iterates the default main context until `done` returns true or the time is
// up; returns what `done` last said. The limit only stops a hung test: no test
// asserts how long anything took.
bool runUntil(const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(20));

// Iterates the default main context for a while, to let pending work settle.
void runFor(std::chrono::milliseconds duration);

}  // namespace tembrix::test
