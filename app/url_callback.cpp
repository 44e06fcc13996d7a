/*
 * Picks the sign-in URL out of a delivery by its exact scheme and wraps it in a script for the
 * page.
 */
#include "app/url_callback.h"

#include "common/base64.h"

namespace tembrix {
namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isSchemeCharacter(char c) {
  return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::optional<std::string_view> schemeOf(std::string_view url) {
  const auto colon = url.find(':');
  // Empty text has no colon, so url[0] is read only when it exists.
  if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(url[0])) return std::nullopt;
  const auto scheme = url.substr(0, colon);
  for (char c : scheme) {
    if (!isSchemeCharacter(c)) return std::nullopt;
  }
  return scheme;
}

std::optional<std::string> chooseCallbackUrl(const std::vector<std::string>& urls) {
  for (const auto& url : urls) {
    if (schemeOf(url) == callbackScheme) return url;
  }
  return std::nullopt;
}

std::string authCallbackScript(std::string_view url) {
  // Base64 contains no quotes or backslashes, so the URL cannot break the literal; atob returns
  // one character per UTF-8 byte.
  return "window.__authCallback && window.__authCallback(atob('" + base64Encode(url) +
         "'))";
}

}  // namespace tembrix
