/*
 * Wording and throttling for LAN guest notices. A game id becomes a display name, that name and
 * the player's become one sentence, and the id becomes a script call for the page. The rate limit
 * remembers only when it last let a notice through.
 */
#include "app/guest_notification.h"

#include <nlohmann/json.hpp>

#include "common/language.h"

namespace tembrix {

NotificationRateLimit::NotificationRateLimit(Clock now, std::chrono::steady_clock::duration gap)
    : now_(std::move(now)), gap_(gap) {}

bool NotificationRateLimit::allow() {
  const auto now = now_();
  // With a gap of 10 s, a notice at 0 s passes and one at 9 s is refused without moving last_, so
  // one at 10 s passes.
  if (last_ && now - *last_ < gap_) return false;
  last_ = now;
  return true;
}

std::string lanGameName(std::string_view game) {
  if (game == "connect4") return L("Dört Bağla", "Connect Four");
  if (game == "memory") return L("Hafıza", "Memory");
  if (game == "reversi") return L("Reversi", "Reversi");
  return {};
}

std::string guestNotificationText(std::string_view player, std::string_view game) {
  const std::string name(player);
  const std::string title = lanGameName(game);
  return shellTurkish ? name + " " + title + " oynamak istiyor" : name + " wants to play " + title;
}

std::string guestNotificationActionLabel() { return L("Oyunu aç", "Open the game"); }

std::string showGameScript(std::string_view game) {
  // Dumping the id as JSON quotes and escapes it, so it stays a single string argument in the
  // script.
  const std::string id = nlohmann::json(std::string(game)).dump();
  return "window.__showGame && window.__showGame(" + id + ")";
}

}  // namespace tembrix
