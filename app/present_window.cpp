#include "app/present_window.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include "app/presentation_plan.h"
#include "app/x11_time.h"

namespace tembrix {
namespace {

DisplayKind kindOf(GdkDisplay* display) {
  if (GDK_IS_X11_DISPLAY(display)) return DisplayKind::X11;
  if (GDK_IS_WAYLAND_DISPLAY(display)) return DisplayKind::Wayland;
  return DisplayKind::Other;
}

}  // namespace

void presentWindow(GtkWindow* window, guint32 time, const std::string& activationToken) {
  GtkWidget* widget = GTK_WIDGET(window);
  gtk_widget_realize(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  const PresentationPlan plan = planPresentation(kindOf(display), time, activationToken);
  switch (plan.token) {
    case TokenUse::Ignored:
      break;
    case TokenUse::StartupId:
      // Set while the window is not yet mapped, so that the window manager
      // sees it when the window appears.
      gtk_window_set_startup_id(window, activationToken.c_str());
      break;
    case TokenUse::ActivationToken:
      // GTK 3 drops a startup id on Wayland; the display passes this one
      // with the window's next focus request (xdg-activation).
      gdk_wayland_display_set_startup_notification_id(display, activationToken.c_str());
      break;
  }
  time = plan.time ? plan.time : presentationTime(widget);
  // Mapped first, then asked for the focus with the time: a window that is
  // only shown may not be given the focus by the window manager.
  gtk_widget_show(widget);
  gtk_window_present_with_time(window, time);
}

}  // namespace tembrix
