#include "game/web_engine.h"

#include <memory>

#include "common/glib_ptr.h"

namespace tembrix {

namespace {

// WebKit gives memory back only once the web process passes a share of this
// limit, which by default is the machine's memory up to 3 GB. The game page's
// process (some 10 MB of its own at rest, 30-40 MB in play) never got there,
// so whatever play filled stayed: style, font and malloc caches, JIT code,
// freed heap pages, some 1.5 MB more each minute for as long as anyone
// played. From a third of this limit on WebKit empties its caches, from half
// (32 MB) it also drops JIT code and collects garbage. It looks every 30
// seconds and never ends the process (no kill threshold is set).
constexpr guint kWebProcessMemoryLimitMb = 64;

}  // namespace

WebKitWebContext* newGameWebContext(WebKitWebsiteDataManager* manager) {
  const std::unique_ptr<WebKitMemoryPressureSettings, FreeWith<webkit_memory_pressure_settings_free>> pressure(
      webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(pressure.get(), kWebProcessMemoryLimitMb);
  auto* context = static_cast<WebKitWebContext*>(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                               "memory-pressure-settings", pressure.get(), nullptr));
  // One page from the disk: no use for WebKit's page and resource caches.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

void applyGameViewSettings(WebKitSettings* settings) {
  // The page is small and 2D: WebKit's software rendering draws it as fast
  // as the games need, and leaves out the GL compositor, which on the first
  // show keeps the window blank while it sets itself up (seconds, with a cold
  // shader cache) and holds some 45 MB more from the first open on.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Nothing the page never uses: no WebGL, sound, media, camera or calls.
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_enable_mediasource(settings, FALSE);
  webkit_settings_set_enable_encrypted_media(settings, FALSE);
  webkit_settings_set_enable_media_capabilities(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, FALSE);
  webkit_settings_set_enable_webrtc(settings, FALSE);
  // It never navigates away, so it never comes back from the page cache.
  webkit_settings_set_enable_page_cache(settings, FALSE);
}

}  // namespace tembrix
