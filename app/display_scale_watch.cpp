#include "app/display_scale_watch.h"

#include <utility>

namespace tembrix {
namespace {

// WebKitGTK draws the whole page larger by the screen's resolution over 96
// by itself (measured with WebKitGTK 2.50: at 144 dpi a 460 pixel wide view
// lays the page out 307 CSS pixels wide, text and boxes alike).
constexpr bool kEngineZoomsPageByFontDpi = true;

}  // namespace

DisplayScaleWatch::DisplayScaleWatch(Changed changed) : changed_(std::move(changed)), scaling_(read()) {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    fontDpi_ = connectSignal(settings, "notify::gtk-xft-dpi", G_CALLBACK(&DisplayScaleWatch::onFontDpiChanged), this);
  }
}

DisplayScaling DisplayScaleWatch::read() {
  GdkScreen* screen = gdk_screen_get_default();
  GdkDisplay* display = gdk_display_get_default();
  if (!screen || !display) return {};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  const int gdkScale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  // The screen's resolution: the font DPI as GTK applies it (gtk-xft-dpi,
  // times GDK_DPI_SCALE), and the value WebKit reads.
  return displayScaling(gdkScale, gdk_screen_get_resolution(screen), kEngineZoomsPageByFontDpi);
}

void DisplayScaleWatch::onFontDpiChanged(GObject*, GParamSpec*, gpointer self) {
  // GtkSettings has passed the new value on to the screen's resolution by
  // now: its own notify handler runs first.
  auto* watch = static_cast<DisplayScaleWatch*>(self);
  const DisplayScaling now = read();
  if (now == watch->scaling_) return;
  const DisplayScaling was = std::exchange(watch->scaling_, now);
  if (watch->changed_) watch->changed_(was, now);
}

}  // namespace tembrix
