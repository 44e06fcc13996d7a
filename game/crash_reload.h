// Whether the page is loaded again after its web process died: yes, until it
// has died more than three times within a minute; from then on the app stops
// trying for the rest of the run, so that a page that kills its process every
// time it loads does not keep the machine busy.
#pragma once

#include <chrono>
#include <deque>
#include <functional>

namespace tembrix {

class CrashReloadLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxReloads = 3;
  static constexpr std::chrono::seconds kWindow{60};

  explicit CrashReloadLimiter(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  // Counts one death of the web process; true when the page may be loaded again.
  bool allowReload();
  bool gaveUp() const { return gaveUp_; }

 private:
  std::function<Clock::time_point()> now_;
  std::deque<Clock::time_point> deaths_;
  bool gaveUp_ = false;
};

}  // namespace tembrix
