/*
 * Reads the page's card message and prepares the texts that go with it. readScoreCard picks out
 * the string members and has decodeStrictBase64 turn the image text into bytes; cardFileName
 * builds on safeCardName, and toastScript wraps a text for the page. The functions share
 * replaceAll and keep no state.
 */
#include "game/score_card.h"

#include <glib.h>

#include <cstdio>

#include "common/language.h"
#include "common/glib_ptr.h"

namespace tembrix {
namespace {

bool isBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Searches only the input, so replacements are not scanned again. The text to find must not be
// empty, or the search would never advance.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos;
       start = at + from.size()) {
    out.append(text.substr(start, at - start)).append(to);
  }
  out.append(text.substr(start));
  return out;
}

// The pointer refers to the string inside the object and is valid only as long as that object is
// unchanged.
const std::string* stringMember(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

}  // namespace

std::optional<Bytes> decodeStrictBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t letters = text.size();
  while (letters > 0 && text.size() - letters < 2 && text[letters - 1] == '=') --letters;
  // At most two trailing "=" were set aside above, so any other one fails here: "QUI=" has three
  // letters and decodes to two bytes, while "Q===" is refused.
  for (std::size_t i = 0; i < letters; ++i) {
    if (!isBase64Letter(text[i])) return std::nullopt;
  }
  if (text.empty()) return Bytes{};
  // The decoder reads up to a NUL, which a string_view does not promise to have.
  const std::string terminated(text);
  gsize length = 0;
  GCharPtr decoded(reinterpret_cast<gchar*>(g_base64_decode(terminated.c_str(), &length)));
  const auto* begin = reinterpret_cast<const std::uint8_t*>(decoded.get());
  return Bytes(begin, begin + length);
}

std::optional<ScoreCard> readScoreCard(const nlohmann::json& object) {
  const std::string* how = stringMember(object, "how");
  if (!how) return std::nullopt;
  const std::string* data = stringMember(object, "data");
  if (!data) return std::nullopt;
  const auto comma = data->find(',');
  if (comma == std::string::npos) return std::nullopt;
  // What stands before the comma is not examined, so the media type has no influence on the
  // result.
  auto png = decodeStrictBase64(std::string_view(*data).substr(comma + 1));
  if (!png) return std::nullopt;
  const std::string* name = stringMember(object, "name");
  return ScoreCard{*how, std::move(*png), name ? *name : std::string(defaultCardName)};
}

std::string safeCardName(std::string_view name) {
  // The length of 1 is needed: "\0" alone would make an empty view, with which replaceAll would
  // not end.
  return replaceAll(replaceAll(name, "/", "-"), std::string_view("\0", 1), "-");
}

std::string cardFileName(std::string_view name, const std::tm& localTime) {
  // std::tm counts years from 1900 and months from 0, so 125 and 2 give "2025-03".
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d.%02d", localTime.tm_year + 1900,
                localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min);
  return "Tembrix " + safeCardName(name) + " " + stamp + ".png";
}

std::string toastScript(std::string_view text) {
  // Backslashes first, so that the apostrophes' new backslashes stay single.
  const std::string escaped = replaceAll(replaceAll(text, "\\", "\\\\"), "'", "\\'");
  // The typeof test makes the script do nothing on a page without a toast function. The text must
  // have no line breaks, which are not escaped and cannot stand in such a string.
  return "typeof toast === 'function' && toast('" + escaped + "')";
}

std::string cardCopiedText() {
  return L("Skor kartı panoya kopyalandı", "Score card copied to clipboard");
}

std::string cardSavedText() { return L("Masaüstü'ne kaydedildi", "Saved to Desktop"); }

std::string cardSaveFailedText() { return L("Kaydedilemedi", "Couldn’t save"); }

}  // namespace tembrix
