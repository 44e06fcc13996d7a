// Score cards the page asks to share: reading the "card" message, naming the
// saved file and the toast that reports the outcome. No platform objects here.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tembrix {

using Bytes = std::vector<std::uint8_t>;

// What a well-formed "card" message asks for.
struct ScoreCard {
  std::string how;  // exactly "copy" copies; anything else saves
  Bytes png;        // decoded, otherwise unchecked
  std::string name;
};

// The name used when the message carries none.
inline constexpr std::string_view defaultCardName = "oyun";

// Reads a card object: "how" and "data" strings are required, "data" is a data
// URL whose text after the first comma must be strict standard base64.
std::optional<ScoreCard> readScoreCard(const nlohmann::json& object);

// Standard base64 with its padding and nothing else: no line breaks, no
// spaces, no URL-safe letters. GLib's decoder skips such characters, so the
// alphabet is checked here first.
std::optional<Bytes> decodeStrictBase64(std::string_view text);

// The name with every "/" (and every NUL, which would end the path early in
// the file system call) replaced by "-".
std::string safeCardName(std::string_view name);

// "Tembrix " + safe name + " " + "yyyy-MM-dd HH.mm" + ".png".
std::string cardFileName(std::string_view name, const std::tm& localTime);

// The script that shows a text through the page's own toast function, with the
// text escaped for a single-quoted script string.
std::string toastScript(std::string_view text);

// The outcome texts, in the chosen language.
std::string cardCopiedText();
std::string cardSavedText();
std::string cardSaveFailedText();

}  // namespace tembrix
