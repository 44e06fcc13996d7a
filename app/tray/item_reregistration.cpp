/*
 * Matches a watcher's report against the item's own names, and limits re-registration by a sliding
 * window of attempt times.
 */
#include "app/tray/item_reregistration.h"

namespace tembrix {

bool namesThisItem(std::string_view reported, std::string_view wellKnownName,
                   std::string_view uniqueName, std::string_view objectPath) {
  const auto slash = reported.find('/');
  const std::string_view name = reported.substr(0, slash);
  if (slash != std::string_view::npos && reported.substr(slash) != objectPath) return false;
  if (name.empty()) return false;
  return name == wellKnownName || name == uniqueName;
}

// Refused calls aren't recorded: after grants at 0, 1, 2, 3 and 4 s, a call at 59 s is refused and
// one at 60 s passes.
bool ItemReregistration::allow(Millis now) {
  while (!attempts_.empty() && now - attempts_.front() >= kWindow) attempts_.pop_front();
  if (static_cast<int>(attempts_.size()) >= kAttempts) return false;
  attempts_.push_back(now);
  return true;
}

}  // namespace tembrix
