#include "app/layer_surface.h"

#include <gtk-layer-shell/gtk-layer-shell.h>

namespace tembrix {
namespace {

GtkLayerShellKeyboardMode keyboardMode(LayerKeyboard keyboard) {
  switch (keyboard) {
    case LayerKeyboard::None: return GTK_LAYER_SHELL_KEYBOARD_MODE_NONE;
    case LayerKeyboard::OnDemand: return GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND;
    case LayerKeyboard::Exclusive: return GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE;
  }
  return GTK_LAYER_SHELL_KEYBOARD_MODE_NONE;
}

}  // namespace

bool layerShellAvailable() { return gtk_layer_is_supported(); }

void initLayerSurface(GtkWindow* window, const char* name, LayerKeyboard keyboard) {
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, name);
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_TOP);
  // Zero: kept clear of the panels, taking no room from the windows.
  gtk_layer_set_exclusive_zone(window, 0);
  gtk_layer_set_keyboard_mode(window, keyboardMode(keyboard));
}

void setLayerKeyboard(GtkWindow* window, LayerKeyboard keyboard) {
  gtk_layer_set_keyboard_mode(window, keyboardMode(keyboard));
}

void applyLayerPlacement(GtkWindow* window, GdkMonitor* monitor, const LayerPlacement& placement) {
  gtk_layer_set_monitor(window, monitor);
  const bool top = placement.edge == OutputEdge::Top;
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, top);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_BOTTOM, !top);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, !placement.rightCorner);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_RIGHT, placement.rightCorner);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, placement.rightCorner ? 0 : placement.marginLeft);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_RIGHT, 0);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, 0);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_BOTTOM, 0);
}

void afterNextFrame(GtkWidget* window, std::function<void()> then) {
  auto* pending = new std::function<void()>(std::move(then));
  g_signal_connect_data(
      window, "draw", G_CALLBACK(+[](GtkWidget* drawn, cairo_t*, gpointer data) {
        g_signal_handlers_disconnect_by_data(drawn, data);
        // The frame is committed when drawing ends: run afterwards.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) {
              (*static_cast<std::function<void()>*>(data))();
              return G_SOURCE_REMOVE;
            },
            data, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        return FALSE;
      }),
      pending, nullptr, GConnectFlags(0));
}

GdkMonitor* monitorAt(GdkDisplay* display, std::optional<Point> point) {
  GdkMonitor* monitor = point ? gdk_display_get_monitor_at_point(display, point->x, point->y) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

Rect monitorGeometry(GdkMonitor* monitor) {
  if (!monitor) return {0, 0, 1 << 15, 1 << 15};
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

}  // namespace tembrix
