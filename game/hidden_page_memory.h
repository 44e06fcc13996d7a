// A WebKit workaround: game/webkit_workarounds.h says why and when it can go.
// Once the game's view has been out of sight for a moment (the popup closed,
// the window hidden), asks the page's web process to give the free pages of
// its heap back (game/web_process). Play leaves several megabytes of them
// behind after a few minutes, and the process would otherwise keep them for
// the rest of the session.
#pragma once

#include <webkit2/webkit2.h>

#include "common/glib_ptr.h"

namespace tembrix {

class HiddenPageMemory {
 public:
  explicit HiddenPageMemory(WebKitWebView* view);
  HiddenPageMemory(const HiddenPageMemory&) = delete;
  HiddenPageMemory& operator=(const HiddenPageMemory&) = delete;

 private:
  static void onUnmap(GtkWidget*, gpointer self);
  static void onMap(GtkWidget*, gpointer self);
  static gboolean onHiddenLongEnough(gpointer self);

  WebKitWebView* view_;
  SignalConnection unmap_;
  SignalConnection map_;
  SourceId release_;  // pending while the view is hidden
};

}  // namespace tembrix
