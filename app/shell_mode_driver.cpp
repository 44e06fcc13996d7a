/*
 * Passes events and steady-clock time into the mode machine, and ends each entry point in
 * settle(), which arms one timer for the next deadline and reports a changed mode.
 */
#include "app/shell_mode_driver.h"

#include <algorithm>
#include <chrono>

#include "common/glib_callbacks.h"

namespace tembrix {

ShellModeMachine::Millis ShellModeDriver::now() {
  return std::chrono::duration_cast<ShellModeMachine::Millis>(
      std::chrono::steady_clock::now().time_since_epoch());
}

ShellModeDriver::ShellModeDriver(bool startedAtLogin, std::function<void(ShellMode)> changed)
    : machine_(startedAtLogin, now()), changed_(std::move(changed)) {
  settle();
}

void ShellModeDriver::hostsChanged(const TrayHosts& hosts) {
  const auto at = now();
  // An unknown host is not passed on, so the machine keeps counting that answer as missing.
  if (hosts.statusNotifierHost) machine_.setStatusNotifierHost(*hosts.statusNotifierHost, at);
  machine_.setXEmbedTray(hosts.xembedTray, at);
  settle();
}

void ShellModeDriver::userAskedForGame() {
  machine_.userAskedForGame(now());
  settle();
}

void ShellModeDriver::settle() {
  timer_.reset();
  if (const auto deadline = machine_.nextDeadline()) {
    // A passed deadline counts as 0, and 1 ms is added: 10 ms left gives a wait of 11.
    const auto wait = std::max<long long>(0, (*deadline - now()).count()) + 1;
    timer_.reset(addTimeout(std::chrono::milliseconds(wait), [this] {
      // This source ends with its return value, so the id is dropped before settle() resets
      // timer_.
      timer_.forget();
      machine_.tick(now());
      settle();
      return G_SOURCE_REMOVE;
    }));
  }
  if (machine_.mode() == reported_) return;
  // Recorded before the callback, so a call back into settle() from there does not report the same
  // mode twice.
  reported_ = machine_.mode();
  if (changed_) changed_(reported_);
}

}  // namespace tembrix
