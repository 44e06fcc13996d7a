// A WebKit workaround: game/webkit_workarounds.h says why and when it can go.
// Runs in WebKit's web process. On the view's "release-free-memory" message it
// hands the free pages in glibc's heap back to the system: play leaves them
// scattered between live allocations, where the heap's own trimming (at its
// top only) never reaches them. The reply says whether any memory went back.
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

#include "game/web_process/free_memory.h"

namespace {

gboolean onUserMessage(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), tembrix::kReleaseFreeMemory) != 0) return FALSE;
  const bool released = malloc_trim(0) == 1;
  webkit_user_message_send_reply(
      message, webkit_user_message_new(tembrix::kReleaseFreeMemory, g_variant_new_boolean(released)));
  return TRUE;
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(onUserMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
}
