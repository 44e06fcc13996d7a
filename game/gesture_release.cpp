#include "game/gesture_release.h"

namespace tembrix {
namespace {

constexpr const char* kGestureCheck = "VerifyWindowOpenUserGestureFromUIProcess";

using FeaturePtr = std::unique_ptr<WebKitFeature, FreeWith<webkit_feature_unref>>;
using FeatureListPtr = std::unique_ptr<WebKitFeatureList, FreeWith<webkit_feature_list_unref>>;

WebKitFeature* gestureCheck() {
  static const FeaturePtr feature = []() -> FeaturePtr {
    const FeatureListPtr all(webkit_settings_get_all_features());
    for (gsize i = 0; i < webkit_feature_list_get_length(all.get()); ++i) {
      WebKitFeature* candidate = webkit_feature_list_get(all.get(), i);
      if (g_strcmp0(webkit_feature_get_identifier(candidate), kGestureCheck) == 0) {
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

}  // namespace

bool gestureReleaseAvailable() { return gestureCheck() != nullptr; }

void enableGestureCheck(WebKitSettings* settings) {
  if (WebKitFeature* feature = gestureCheck()) webkit_settings_set_feature_enabled(settings, feature, TRUE);
}

UserScriptPtr gestureReleaseScript() {
  return UserScriptPtr(webkit_user_script_new_for_world(kScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                        "tembrix-gesture-release", nullptr, nullptr));
}

}  // namespace tembrix
