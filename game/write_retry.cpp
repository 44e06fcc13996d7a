/*
 * Turns write outcomes into pauses and one-time log changes, using the failure state kept between
 * calls.
 */
#include "game/write_retry.h"

#include <algorithm>

namespace tembrix {

WriteRetry::Next WriteRetry::afterWrite(bool written) {
  Next next;
  if (written) {
    if (failing_) next.change = Change::WorksAgain;
    failing_ = false;
    nextPause_ = kFirstPause;
    return next;
  }
  if (!failing_) next.change = Change::StartedFailing;
  failing_ = true;
  next.pause = nextPause_;
  // 32 s doubles to 64 s, which is cut to 60 s.
  nextPause_ = std::min(nextPause_ * 2, kLongestPause);
  return next;
}

}  // namespace tembrix
