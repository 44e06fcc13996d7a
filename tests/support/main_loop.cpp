/*
 * Turns GLib's default main context until a condition holds or a deadline passes; runFor is
 * runUntil with a condition that only watches the clock.
 */
#include "tests/support/main_loop.h"

#include <glib.h>

namespace tembrix::test {

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    // A short wake-up keeps the loop turning even when nothing is pending.
    bool fired = false;
    guint tick = g_timeout_add(
        10,
        [](gpointer data) {
          *static_cast<bool*>(data) = true;
          return G_SOURCE_REMOVE;
        },
        &fired);
    g_main_context_iteration(nullptr, TRUE);
    // A tick that fired has removed itself; one still pending must go before `fired`, which it
    // writes to, leaves scope.
    if (!fired) g_source_remove(tick);
  }
  return true;
}

void runFor(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  runUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, duration * 2);
}

}  // namespace tembrix::test
