/*
 * Stores each answer or request first, then runs update(), the one place that changes mode_. Tray
 * and Windowed can follow each other as trays come and go, while Quit is final.
 */
#include "app/shell_mode.h"

namespace tembrix {

ShellModeMachine::ShellModeMachine(bool startedAtLogin, Millis now, ShellModeTiming timing)
    : timing_(timing),
      waitingForLogin_(startedAtLogin),
      deadline_(now + (startedAtLogin ? timing.loginWait : timing.settle)) {}

void ShellModeMachine::setStatusNotifierHost(bool present, Millis now) {
  statusNotifierHost_ = present;
  update(now);
}

void ShellModeMachine::setXEmbedTray(bool present, Millis now) {
  xembedTray_ = present;
  update(now);
}

void ShellModeMachine::userAskedForGame(Millis now) {
  // Outside a login wait a repeated request changes nothing, so it cannot push the deadline back.
  if (mode_ != ShellMode::Deciding || !waitingForLogin_) return;
  waitingForLogin_ = false;
  deadline_ = now + timing_.settle;
  update(now);
}

void ShellModeMachine::tick(Millis now) { update(now); }

void ShellModeMachine::update(Millis now) {
  const bool due = deadline_ && now >= *deadline_;
  switch (mode_) {
    case ShellMode::Deciding:
      if (anyTray()) {
        mode_ = ShellMode::Tray;
      } else if (waitingForLogin_) {
        // Two "no tray" answers do not end a login wait; only the deadline does.
        if (due) mode_ = ShellMode::Quit;
      } else if (allAnswered() || due) {
        // With the default settle of 3000 ms, an ordinary start at 1000 gets here at 4000, or
        // sooner once both answers are in.
        mode_ = ShellMode::Windowed;
      }
      if (mode_ != ShellMode::Deciding) deadline_.reset();
      break;
    case ShellMode::Tray:
      if (anyTray()) {
        deadline_.reset();
      } else if (!deadline_) {
        // A tray lost at 20000 gets until 30000 by default; one that returns earlier clears the
        // deadline.
        deadline_ = now + timing_.hostLossGrace;
      } else if (due) {
        mode_ = ShellMode::Windowed;
        deadline_.reset();
      }
      break;
    case ShellMode::Windowed:
      if (anyTray()) mode_ = ShellMode::Tray;
      break;
    case ShellMode::Quit:
      break;
  }
}

}  // namespace tembrix
