// When a tray watcher drops our item while the app runs (GNOME's extension
// now and then removes a new item a second after showing it), the item
// registers again: a bounded number of times, after a short pause.
#pragma once

#include <chrono>
#include <deque>
#include <string_view>

namespace tembrix {

// Whether the name a watcher reports in StatusNotifierItemUnregistered is
// this item: the bus name it registered (or the connection's unique name),
// optionally followed by the object path, as watchers differ in which they send.
bool namesThisItem(std::string_view reported, std::string_view wellKnownName,
                   std::string_view uniqueName, std::string_view objectPath);

class ItemReregistration {
 public:
  using Millis = std::chrono::milliseconds;
  static constexpr int kAttempts = 5;                // at most this many...
  static constexpr Millis kWindow{60000};            // ...within this time
  static constexpr Millis kPause{1000};              // wait before registering again

  // The watcher dropped the item at `now`: true when it should register
  // again (after kPause), counting this attempt.
  bool allow(Millis now);

 private:
  std::deque<Millis> attempts_;
};

}  // namespace tembrix
