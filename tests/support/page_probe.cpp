/*
 * Runs script in a web view and hands the result back as if the call were synchronous, by turning
 * the main loop until the reply arrives. waitForPage polls through evaluateInPage.
 */
#include "tests/support/page_probe.h"

#include "common/glib_ptr.h"
#include "tests/support/main_loop.h"

namespace tembrix::test {

nlohmann::json evaluateInPage(WebKitWebView* view, const std::string& expression) {
  struct Pending {
    bool done = false;
    nlohmann::json value;
  } pending;
  // JSON.stringify gives no string for undefined, so `value` then stays null.
  const std::string script = "JSON.stringify((() => { return (" + expression + "); })())";
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value && jsc_value_is_string(value)) {
          GCharPtr text(jsc_value_to_string(value));
          // The false makes unparsable text a discarded value instead of an exception thrown
          // through GLib's C frames.
          p->value = nlohmann::json::parse(text.get(), nullptr, false);
        }
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        p->done = true;
      },
      &pending);
  runUntil([&] { return pending.done; });
  return pending.value;
}

bool waitForPage(WebKitWebView* view, const std::string& expression, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // The !! turns a truthy value such as "abc" into true; a failed script gives null and counts
    // as not yet.
    const auto value = evaluateInPage(view, "!!(" + expression + ")");
    if (value.is_boolean() && value.get<bool>()) return true;
    runFor(std::chrono::milliseconds(30));
  }
  return false;
}

}  // namespace tembrix::test
