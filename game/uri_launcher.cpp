/*
 * Launches the default handler for an address with a launch context whose environment is adjusted
 * first, and only logs a failure.
 */
#include "game/uri_launcher.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include "common/glib_ptr.h"
#include "common/memory_environment.h"

namespace tembrix {

void openWithDefaultHandler(const std::string& uri) {
  // Without a default display a plain GIO context has to do.
  GdkDisplay* display = gdk_display_get_default();
  auto context = adopt(display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                               : g_app_launch_context_new());
  // The browser gets the environment the app started with.
  for (const std::string& name : memorySavingVariablesInEffect(&g_getenv)) {
    // This affects the launched program only; the app's own environment stays as it is.
    g_app_launch_context_unsetenv(context.get(), name.c_str());
  }
  GError* rawError = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &rawError)) {
    GErrorPtr error(rawError);
    g_message("no handler opened %s: %s", uri.c_str(), error->message);
  }
}

}  // namespace tembrix
