// When to try a failed write again, and when to say so in the log: the pause
// after each failure doubles from one second up to a minute, and the log hears
// once that writing fails and once that it works again. No clock here: the
// caller waits the pauses it is given.
#pragma once

#include <chrono>

namespace tembrix {

class WriteRetry {
 public:
  static constexpr std::chrono::milliseconds kFirstPause{1000};
  static constexpr std::chrono::milliseconds kLongestPause{60000};

  // What the log should hear after a write.
  enum class Change { None, StartedFailing, WorksAgain };

  struct Next {
    Change change = Change::None;
    // After a failure, how long to wait before the next try; zero after a success.
    std::chrono::milliseconds pause{0};
  };

  // Tells the outcome of one write; answers what to log and how long to wait.
  Next afterWrite(bool written);
  bool failing() const { return failing_; }

 private:
  bool failing_ = false;
  std::chrono::milliseconds nextPause_ = kFirstPause;
};

}  // namespace tembrix
