// Runs the shell's mode decision on the main loop: feeds it what the tray
// icon learns about the session's trays, wakes it at its deadlines, and
// reports each change of mode.
#pragma once

#include <functional>

#include "app/shell_mode.h"
#include "app/tray/tray_icon.h"
#include "common/glib_ptr.h"

namespace tembrix {

class ShellModeDriver {
 public:
  ShellModeDriver(bool startedAtLogin, std::function<void(ShellMode)> changed);
  ShellModeDriver(const ShellModeDriver&) = delete;
  ShellModeDriver& operator=(const ShellModeDriver&) = delete;

  void hostsChanged(const TrayHosts& hosts);
  void userAskedForGame();
  ShellMode mode() const { return machine_.mode(); }

 private:
  static ShellModeMachine::Millis now();
  void settle();

  ShellModeMachine machine_;
  std::function<void(ShellMode)> changed_;
  ShellMode reported_ = ShellMode::Deciding;
  SourceId timer_;
};

}  // namespace tembrix
