#include "game/game_web_view.h"

#include <gdk/gdkkeysyms.h>

struct _GameWebView {
  WebKitWebView parent_instance;
};

G_DEFINE_TYPE(GameWebView, game_web_view, WEBKIT_TYPE_WEB_VIEW)

static gboolean game_web_view_key_press(GtkWidget* widget, GdkEventKey* event) {
  const gboolean handled =
      GTK_WIDGET_CLASS(game_web_view_parent_class)->key_press_event(widget, event);
  // The page sees Escape like any key; the window around it never does.
  return handled || event->keyval == GDK_KEY_Escape;
}

static void game_web_view_class_init(GameWebViewClass* klass) {
  GTK_WIDGET_CLASS(klass)->key_press_event = game_web_view_key_press;
}

static void game_web_view_init(GameWebView*) {}
