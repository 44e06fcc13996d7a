/*
 * Keeps the recent deaths in a sliding window; too many at once turn the answer to no for good.
 */
#include "game/crash_reload.h"

namespace tembrix {

bool CrashReloadLimiter::allowReload() {
  if (gaveUp_) return false;
  const Clock::time_point now = now_();
  // Added before the trimming, which therefore stops at this entry at the latest.
  deaths_.push_back(now);
  while (now - deaths_.front() > kWindow) deaths_.pop_front();
  gaveUp_ = static_cast<int>(deaths_.size()) > kMaxReloads;
  return !gaveUp_;
}

}  // namespace tembrix
