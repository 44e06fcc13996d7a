#include "app/present_window.h"

#include "app/start_arguments.h"
#include "app/x11_time.h"

namespace tembrix {

void presentWindow(GtkWindow* window, guint32 time, const std::string& activationToken) {
  GtkWidget* widget = GTK_WIDGET(window);
  gtk_widget_realize(widget);
  if (!activationToken.empty()) {
    // Set while the window is not yet mapped, so that the window manager
    // sees it when the window appears.
    gtk_window_set_startup_id(window, activationToken.c_str());
    if (!time) time = startupIdTime(activationToken);
  }
  if (!time) time = presentationTime(widget);
  // Mapped first, then asked for the focus with the time: a window that is
  // only shown may not be given the focus by the window manager.
  gtk_widget_show(widget);
  gtk_window_present_with_time(window, time);
}

}  // namespace tembrix
