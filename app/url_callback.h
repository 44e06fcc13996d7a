// Sign-in results that come back as tembrix: URLs: which one of a delivery
// reaches the page, and the snippet that hands it over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tembrix {

inline constexpr std::string_view callbackScheme = "tembrix";

// The scheme as written (the text before the first ":"), or nothing when the
// text does not start with a valid scheme.
std::optional<std::string_view> schemeOf(std::string_view url);

// The first URL whose scheme is exactly "tembrix" (letter case counts).
std::optional<std::string> chooseCallbackUrl(const std::vector<std::string>& urls);

// The snippet that passes the URL text, as base64 of its UTF-8 bytes, to the
// page's window.__authCallback.
std::string authCallbackScript(std::string_view url);

}  // namespace tembrix
