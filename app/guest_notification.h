// What the app tells its player when a LAN guest comes: the words, how often
// at most, and the snippet that makes the page show the game. Plain C++.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tembrix {

// One notification at most in every stretch of `gap`: a page that asks again
// and again cannot flood the desktop.
class NotificationRateLimit {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds defaultGap{10};

  explicit NotificationRateLimit(Clock now = &std::chrono::steady_clock::now,
                                 std::chrono::steady_clock::duration gap = defaultGap);

  // True, and counted, when the last notification that went out is at least
  // `gap` ago (or none went yet); false otherwise, and then nothing is counted.
  bool allow();

 private:
  Clock now_;
  std::chrono::steady_clock::duration gap_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

// The game's name as the page shows it, in the interface language; empty for
// an id that is not a LAN game.
std::string lanGameName(std::string_view game);

// "Ayşe wants to play Connect Four" / "Ayşe Dört Bağla oynamak istiyor", for
// a name already cleaned for notifications (game/guest_notice.h).
std::string guestNotificationText(std::string_view player, std::string_view game);

// The label of the notification's action, for servers that show it as a button.
std::string guestNotificationActionLabel();

// The snippet that makes the page show that game.
std::string showGameScript(std::string_view game);

}  // namespace tembrix
