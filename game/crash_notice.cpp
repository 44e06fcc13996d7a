/*
 * Paints a text over a widget from a handler that runs after the widget's own drawing. The text is
 * also the switch: while it is empty onDraw leaves the widget alone, and once show() has set it,
 * each draw covers the widget and centres the text again for the current size.
 */
#include "game/crash_notice.h"

#include <algorithm>

namespace tembrix {
namespace {

GdkRGBA themeColour(GtkWidget* widget, const char* name, GdkRGBA fallback) {
  GdkRGBA colour;
  GtkStyleContext* style = gtk_widget_get_style_context(gtk_widget_get_toplevel(widget));
  return gtk_style_context_lookup_color(style, name, &colour) ? colour : fallback;
}

}  // namespace

CrashNotice::CrashNotice(GtkWidget* view)
    : view_(view),
      // After the view's own drawing, which is empty once its process is gone.
      draw_(view, g_signal_connect_after(view, "draw", G_CALLBACK(&CrashNotice::onDraw), this)) {}

void CrashNotice::show(std::string text) {
  text_ = std::move(text);
  // The notice is only painted pixels, so the accessible name is what a screen reader can get of
  // it.
  atk_object_set_name(gtk_widget_get_accessible(view_), text_.c_str());
  gtk_widget_queue_draw(view_);
}

gboolean CrashNotice::onDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  const auto* notice = static_cast<CrashNotice*>(self);
  if (!notice->shown()) return FALSE;
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  const GdkRGBA background = themeColour(widget, "theme_bg_color", {0.96, 0.96, 0.96, 1});
  const GdkRGBA text = themeColour(widget, "theme_fg_color", {0.1, 0.1, 0.1, 1});
  gdk_cairo_set_source_rgba(cr, &background);
  cairo_paint(cr);

  GObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(widget, notice->text_.c_str()));
  const int margin = 32;
  // Pango takes -1 as "do not wrap", so the width stays at 1 or more: a view 50 pixels wide would
  // give 50 - 64 = -14.
  pango_layout_set_width(layout.get(), std::max(1, width - 2 * margin) * PANGO_SCALE);
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
  int textWidth = 0;
  int textHeight = 0;
  pango_layout_get_pixel_size(layout.get(), &textWidth, &textHeight);
  gdk_cairo_set_source_rgba(cr, &text);
  // Text taller than the view starts at the top edge, so that its beginning stays visible.
  cairo_move_to(cr, margin, std::max(0, (height - textHeight) / 2));
  pango_cairo_show_layout(cr, layout.get());
  return FALSE;
}

}  // namespace tembrix
