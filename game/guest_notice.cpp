/*
 * Turns the JSON body of a page message into a GuestNotice, or into nothing. readGuestNotice
 * checks that both members are strings, admits the game through isGuestNoticeGame, and only then
 * runs the player through cleanPlayerName, whose empty result also rejects the message. No state
 * is kept between calls.
 */
#include "game/guest_notice.h"

#include <glib.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/glib_ptr.h"

namespace tembrix {

bool isGuestNoticeGame(std::string_view game) {
  return std::find(guestNoticeGames.begin(), guestNoticeGames.end(), game) != guestNoticeGames.end();
}

std::string cleanPlayerName(std::string_view name) {
  // Invalid bytes become U+FFFD here, because the g_utf8 stepping below needs valid, terminated
  // text.
  GCharPtr valid(g_utf8_make_valid(name.data(), static_cast<gssize>(name.size())));
  std::string out;
  std::size_t chars = 0;
  bool cut = false;
  bool space = false;  // a space is owed before the next character
  for (const gchar* p = valid.get(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    const GUnicodeType type = g_unichar_type(c);
    // Markup to some servers; direction marks and other invisible formatting
    // could turn the sentence around the name.
    if (c == '<' || c == '>' || c == '&' || type == G_UNICODE_FORMAT) continue;
    if (g_unichar_isspace(c) || g_unichar_iscntrl(c) || type == G_UNICODE_LINE_SEPARATOR ||
        type == G_UNICODE_PARAGRAPH_SEPARATOR) {
      // Leading blanks owe nothing, and a space still owed at the end is never written, so both
      // ends come out trimmed.
      space = !out.empty();
      continue;
    }
    // The owed space counts too: after 39 characters and a space, the next one would make 41, so
    // the name is cut without the space and the ellipsis becomes the 40th.
    if (chars + (space ? 1 : 0) + 1 > guestNameMaxChars) {
      cut = true;
      break;
    }
    if (space) {
      out += ' ';
      ++chars;
      space = false;
    }
    out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    ++chars;
  }
  if (cut) {
    // The ellipsis takes the last character's place when the name is full.
    if (chars == guestNameMaxChars) {
      const gchar* last = g_utf8_find_prev_char(out.c_str(), out.c_str() + out.size());
      out.resize(static_cast<std::size_t>(last - out.c_str()));
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += "\u2026";
  }
  return out;
}

std::optional<GuestNotice> readGuestNotice(const std::optional<std::string>& body) {
  if (!body) return std::nullopt;
  // A syntax error gives a discarded value instead of an exception, and the is_object check turns
  // it away.
  const auto parsed = nlohmann::json::parse(*body, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  const auto player = parsed.find("player");
  const auto game = parsed.find("game");
  if (player == parsed.end() || !player->is_string() || game == parsed.end() || !game->is_string()) return std::nullopt;
  const auto& id = game->get_ref<const std::string&>();
  if (!isGuestNoticeGame(id)) return std::nullopt;
  std::string name = cleanPlayerName(player->get_ref<const std::string&>());
  if (name.empty()) return std::nullopt;
  return GuestNotice{std::move(name), id};
}

}  // namespace tembrix
