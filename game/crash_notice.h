// A short text drawn over the game's web view by the app itself, for when the
// page cannot be shown: it needs no web process, so it shows even when that
// process is what keeps failing.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "common/glib_ptr.h"

namespace tembrix {

class CrashNotice {
 public:
  explicit CrashNotice(GtkWidget* view);
  CrashNotice(const CrashNotice&) = delete;
  CrashNotice& operator=(const CrashNotice&) = delete;

  void show(std::string text);
  bool shown() const { return !text_.empty(); }
  const std::string& text() const { return text_; }

 private:
  static gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer self);

  GtkWidget* view_;
  std::string text_;
  SignalConnection draw_;
};

}  // namespace tembrix
