/*
 * Turns the stored record text into the script that gives it to the page, and finds the appearance
 * it asks for in two steps: record to theme text, then theme text to Appearance.
 */
#include "game/best_record.h"

#include <nlohmann/json.hpp>

namespace tembrix {

std::string bestScript(std::string_view record) {
  std::string script = "window.__best = ";
  script.append(record);
  script += ';';
  return script;
}

std::optional<std::optional<std::string>> themeCallForRecord(std::string_view record) {
  const auto parsed = nlohmann::json::parse(record, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;  // also a parse failure (discarded)
  const auto prefs = parsed.find("prefs");
  if (prefs == parsed.end() || !prefs->is_object()) return std::nullopt;
  const auto theme = prefs->find("theme");
  // The inner optional is empty but the outer one is set: {"prefs":{}} still asks for a call, one
  // without a theme, while {} asks for none.
  if (theme == prefs->end() || !theme->is_string()) return std::optional<std::string>();
  return std::optional<std::string>(theme->get<std::string>());
}

Appearance appearanceFor(const std::optional<std::string>& theme) {
  if (theme == "light") return Appearance::Light;
  if (theme == "dark") return Appearance::Dark;
  return Appearance::System;
}

}  // namespace tembrix
