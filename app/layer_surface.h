// The popup and the menu anchor as wlr-layer-shell surfaces (gtk-layer-shell),
// for Wayland compositors that place no window where it asks.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "app/layer_placement.h"

namespace tembrix {

// True on the Wayland backend under a compositor with layer shell.
bool layerShellAvailable();

enum class LayerKeyboard { None, OnDemand, Exclusive };

// Turns a window that is not realized yet into a layer surface above the
// windows, named `name` for the compositor.
void initLayerSurface(GtkWindow* window, const char* name, LayerKeyboard keyboard);
void setLayerKeyboard(GtkWindow* window, LayerKeyboard keyboard);
// Anchors the surface on `monitor` (none: the compositor's choice).
void applyLayerAnchors(GtkWindow* window, GdkMonitor* monitor, const LayerAnchors& anchors);

// Runs `then` once `window` has drawn (and so committed) its next frame.
// sway hands the keyboard from a layer surface to a window only in that
// order: the window mapped first, the focused layer surface gone after.
void afterNextFrame(GtkWidget* window, std::function<void()> then);

}  // namespace tembrix
