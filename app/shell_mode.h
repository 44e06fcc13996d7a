// Whether the app lives in the tray or, with no tray to show its icon, as an
// ordinary windowed app: decided from what the session offers (a
// StatusNotifierItem host, an XEmbed system tray) and how the app was started.
// Plain logic: the caller feeds it what it learns and the time, and arms a
// timer for nextDeadline().
#pragma once

#include <chrono>
#include <optional>

namespace tembrix {

enum class ShellMode {
  Deciding,  // at start, until the session's answers are in
  Tray,      // an icon shows: the game opens from it
  Windowed,  // no tray: the game's window is the app
  Quit,      // started at login and no tray came: leave quietly
};

struct ShellModeTiming {
  // How long an ordinary start waits for the tray answers before it counts
  // the missing ones as "no tray".
  std::chrono::milliseconds settle{3000};
  // A start at login waits this long for a panel, which may come up after
  // the autostart programs.
  std::chrono::milliseconds loginWait{15000};
  // How long the tray may be gone (a panel restarting) before the app falls
  // back to its window.
  std::chrono::milliseconds hostLossGrace{10000};
};

class ShellModeMachine {
 public:
  using Millis = std::chrono::milliseconds;

  ShellModeMachine(bool startedAtLogin, Millis now, ShellModeTiming timing = {});

  // What the session offers, as last learned (each unknown until its first answer).
  void setStatusNotifierHost(bool present, Millis now);
  void setXEmbedTray(bool present, Millis now);
  // The user asked for the game (a second start) while a start at login
  // still waits for a panel: decide as for an ordinary start from now on.
  void userAskedForGame(Millis now);
  // Time has passed; the caller runs this at nextDeadline().
  void tick(Millis now);

  ShellMode mode() const { return mode_; }
  std::optional<Millis> nextDeadline() const { return deadline_; }

 private:
  void update(Millis now);
  bool anyTray() const { return statusNotifierHost_.value_or(false) || xembedTray_.value_or(false); }
  bool allAnswered() const { return statusNotifierHost_.has_value() && xembedTray_.has_value(); }

  ShellModeTiming timing_;
  bool waitingForLogin_;
  ShellMode mode_ = ShellMode::Deciding;
  std::optional<bool> statusNotifierHost_;
  std::optional<bool> xembedTray_;
  std::optional<Millis> deadline_;
};

}  // namespace tembrix
