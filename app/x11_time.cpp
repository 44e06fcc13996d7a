/*
 * Asks the X server through the widget's window; without an X11 window it returns
 * GDK_CURRENT_TIME, 0.
 */
#include "app/x11_time.h"

#include <gdk/gdkx.h>

namespace tembrix {

guint32 presentationTime(GtkWidget* realizedWidget) {
  GdkWindow* window = gtk_widget_get_window(realizedWidget);
  if (window && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
  return GDK_CURRENT_TIME;
}

}  // namespace tembrix
