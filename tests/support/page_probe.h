// Reads values out of a page shown in a WebKitGTK web view, for tests.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace tembrix::test {

// Evaluates `expression` in the page and returns its value as JSON (null when
// the script failed or gave undefined).
nlohmann::json evaluateInPage(WebKitWebView* view, const std::string& expression);

// Waits until `expression` is truthy in the page.
bool waitForPage(WebKitWebView* view, const std::string& expression,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace tembrix::test
