#include "app/shell_mode_driver.h"

#include <algorithm>
#include <chrono>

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
    const auto wait = std::max<long long>(0, (*deadline - now()).count()) + 1;
    timer_.reset(g_timeout_add(
        static_cast<guint>(wait),
        [](gpointer data) {
          auto* self = static_cast<ShellModeDriver*>(data);
          self->timer_.forget();
          self->machine_.tick(now());
          self->settle();
          return G_SOURCE_REMOVE;
        },
        this));
  }
  if (machine_.mode() == reported_) return;
  reported_ = machine_.mode();
  if (changed_) changed_(reported_);
}

}  // namespace tembrix
