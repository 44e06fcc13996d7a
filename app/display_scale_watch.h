// Reads GDK's scale and the font DPI of the default screen and tells the
// owner the scaling they ask for, at once and again whenever the desktop
// changes its font DPI (gtk-xft-dpi, from XSETTINGS on X11).
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "app/display_scaling.h"
#include "common/glib_callbacks.h"

namespace tembrix {

class DisplayScaleWatch {
 public:
  using Changed = std::function<void(const DisplayScaling& was, const DisplayScaling& now)>;
  // `changed` runs on each change after this, not for the first reading.
  explicit DisplayScaleWatch(Changed changed);
  DisplayScaleWatch(const DisplayScaleWatch&) = delete;
  DisplayScaleWatch& operator=(const DisplayScaleWatch&) = delete;

  const DisplayScaling& scaling() const { return scaling_; }

 private:
  static DisplayScaling read();
  static void onFontDpiChanged(GObject*, GParamSpec*, gpointer self);

  Changed changed_;
  DisplayScaling scaling_;
  SignalConnection fontDpi_;
};

}  // namespace tembrix
