// The page's "notify" message: a guest came to play one of the games played
// over the LAN, and the player is to be told. Read and checked here, without
// any platform object; the app words and shows the notification itself.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tembrix {

// The games the message may name (the page's ids of its LAN games).
inline constexpr std::array<std::string_view, 3> guestNoticeGames = {"connect4", "memory", "reversi"};

// Whether `game` is one of guestNoticeGames.
bool isGuestNoticeGame(std::string_view game);

// The longest player name a notification shows, in characters.
inline constexpr std::size_t guestNameMaxChars = 40;

struct GuestNotice {
  std::string player;  // one line of plain text, never empty
  std::string game;    // one of guestNoticeGames
};

// A message body: the JSON text of an object {"player": text, "game": id},
// other members ignored. Nothing for anything else, for a game not in
// guestNoticeGames, or for a name left empty once cleaned.
std::optional<GuestNotice> readGuestNotice(const std::optional<std::string>& body);

// The name as a notification may show it: valid UTF-8 on one line (control
// characters and runs of spaces become one space, ends trimmed), without the
// characters a notification server might take for markup ('<', '>', '&'),
// at most guestNameMaxChars characters ("…" last when cut).
std::string cleanPlayerName(std::string_view name);

}  // namespace tembrix
