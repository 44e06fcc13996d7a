#include "game/web_engine.h"

#include "common/language.h"

namespace tembrix {

WebKitWebContext* newGameWebContext(WebKitWebsiteDataManager* manager) {
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // One page from the disk: no use for WebKit's page and resource caches.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The page speaks the app's language (navigator.language), chosen from the
  // user's preferred languages like the rest of the app, rather than from the
  // locale the sandboxed web process would find.
  const char* const languages[] = {shellTurkish ? "tr-TR" : "en-US", nullptr};
  webkit_web_context_set_preferred_languages(context, languages);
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
