// The best-scores record: the JSON object text the page stores, injected into
// the page at the next start, and the theme it carries in "prefs".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tembrix {

inline constexpr std::string_view bestKey = "tembrix-best";
inline constexpr std::string_view emptyRecord = "{}";

// "window.__best = " + record + ";", the record character for character.
std::string bestScript(std::string_view record);

// The argument for applyTheme that a stored record asks for at start, or no
// call at all (std::nullopt) when the record is not JSON, not an object, or has
// no "prefs" object. The inner value is empty when "prefs" has no string
// "theme".
std::optional<std::optional<std::string>> themeCallForRecord(std::string_view record);

enum class Appearance { Light, Dark, System };

// "light" and "dark" exactly; any other text, or none, follows the desktop.
Appearance appearanceFor(const std::optional<std::string>& theme);

}  // namespace tembrix
