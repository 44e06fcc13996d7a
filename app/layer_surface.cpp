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

void applyLayerAnchors(GtkWindow* window, GdkMonitor* monitor, const LayerAnchors& anchors) {
  gtk_layer_set_monitor(window, monitor);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, anchors.top);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_BOTTOM, anchors.bottom);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, anchors.left);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_RIGHT, anchors.right);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, anchors.marginTop);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_BOTTOM, anchors.marginBottom);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, anchors.marginLeft);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_RIGHT, anchors.marginRight);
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

}  // namespace tembrix
