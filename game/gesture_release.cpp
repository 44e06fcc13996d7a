/*
 * Finds one WebKit feature by its identifier, switches it on when a view is first mapped, and
 * builds the page script that calls window.open() at every 64th input. The feature lookup is
 * shared by the availability query and the map handler. The script is built the same way whatever
 * the lookup finds.
 */
#include "game/gesture_release.h"

namespace tembrix {
namespace {

constexpr const char* kGestureCheck = "VerifyWindowOpenUserGestureFromUIProcess";

using FeaturePtr = std::unique_ptr<WebKitFeature, FreeWith<webkit_feature_unref>>;
using FeatureListPtr = std::unique_ptr<WebKitFeatureList, FreeWith<webkit_feature_list_unref>>;

WebKitFeature* gestureCheck() {
  // A null result is kept too, so a WebKit without the feature is searched only once.
  static const FeaturePtr feature = []() -> FeaturePtr {
    const FeatureListPtr all(webkit_settings_get_all_features());
    for (gsize i = 0; i < webkit_feature_list_get_length(all.get()); ++i) {
      WebKitFeature* candidate = webkit_feature_list_get(all.get(), i);
      if (g_strcmp0(webkit_feature_get_identifier(candidate), kGestureCheck) == 0) {
        // The list is freed on return; this reference keeps the feature alive.
        return FeaturePtr(webkit_feature_ref(candidate));
      }
    }
    return nullptr;
  }();
  return feature.get();
}

// Key presses and clicks are the inputs whose gesture lets window.open through;
// the table holds their releases (key up, button up) too, so between two
// releases it holds about twice this many entries.
constexpr const char* kScript = R"js((() => {
  const inputsPerRelease = 64;
  let inputs = 0;
  const count = () => {
    if (++inputs % inputsPerRelease === 0) window.open();
  };
  for (const type of ["keydown", "mousedown"]) {
    addEventListener(type, count, { capture: true, passive: true });
  }
})();)js";

void enableGestureCheckOnce(GtkWidget* view, gpointer) {
  // Runs for the first map only; later ones leave the settings alone.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&enableGestureCheckOnce), nullptr);
  if (WebKitFeature* feature = gestureCheck()) {
    webkit_settings_set_feature_enabled(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), feature, TRUE);
  }
}

}  // namespace

bool gestureReleaseAvailable() { return gestureCheck() != nullptr; }

void enableGestureCheckOnFirstShow(WebKitWebView* view) {
  g_signal_connect(view, "map", G_CALLBACK(&enableGestureCheckOnce), nullptr);
}

// Both input kinds share one counter: 40 key presses and 24 clicks bring the first call. Each new
// document counts from zero.
UserScriptPtr gestureReleaseScript() {
  return UserScriptPtr(webkit_user_script_new(kScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
}

}  // namespace tembrix
