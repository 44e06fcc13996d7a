// The update check's notices as modal GTK alerts, answered through their
// "response" signal: no main loop of their own, so that Quit and SIGTERM end
// the app while one is shown.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "common/glib_ptr.h"

namespace tembrix {

class UpdateNotice {
 public:
  // Gets whether Download was chosen (false for OK or a window closed by the
  // window manager).
  using Answer = std::function<void(bool download)>;

  UpdateNotice() = default;
  // A notice still shown is closed without an answer.
  ~UpdateNotice();
  UpdateNotice(const UpdateNotice&) = delete;
  UpdateNotice& operator=(const UpdateNotice&) = delete;

  // Shows a modal informational alert with the title as its main text and
  // the text below it, brings it to the front and returns at once; `answer`
  // runs once it is answered. The buttons are "OK" (first and default) and,
  // only with offerDownload, "Download"; both in Turkish when shellTurkish is
  // set. While a notice is shown, a further one is not stacked on it: the
  // shown one is brought forward, and keeps its texts and its answer.
  void show(const std::string& title, const std::string& text, bool offerDownload, Answer answer);

  // The alert on screen, or null.
  GtkWidget* shown() const { return dialog_.get(); }

 private:
  static void onResponse(GtkDialog* dialog, gint response, gpointer self);
  void close();

  GObjectPtr<GtkWidget> dialog_;
  SignalConnection response_;
  Answer answer_;
};

}  // namespace tembrix
