#include "app/layer_surface.h"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include <memory>

#include "common/glib_callbacks.h"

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
  using Pending = std::shared_ptr<std::function<void()>>;
  // The handler owns the callable until the window draws; a window destroyed
  // before it ever draws frees it with the handler.
  g_signal_connect_data(
      window, "draw", G_CALLBACK(+[](GtkWidget* drawn, cairo_t*, gpointer data) {
        const Pending pending = *static_cast<Pending*>(data);
        // `data` is this handler's own: only it goes.
        g_signal_handlers_disconnect_by_data(drawn, data);
        // The frame is committed when drawing ends: run afterwards.
        addIdle(
            [pending] {
              (*pending)();
              return G_SOURCE_REMOVE;
            },
            G_PRIORITY_DEFAULT);
        return FALSE;
      }),
      new Pending(std::make_shared<std::function<void()>>(std::move(then))),
      +[](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
}

}  // namespace tembrix
