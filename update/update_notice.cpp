/*
 * Keeps at most one modal dialog on screen and passes the user's choice to a callback. show()
 * builds the dialog and stores the callback; onResponse() takes the callback out, closes the
 * dialog and only then calls it. A non-null dialog_ is what marks a notice as shown, so close()
 * has to empty it before another can be built.
 */
#include "update/update_notice.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "common/glib_callbacks.h"
#include "common/language.h"

namespace tembrix {
namespace {

// Both ids are positive because GTK's predefined responses are negative; closing the window yields
// one of those, which onResponse() reports as false.
constexpr int kOkResponse = 1000;
constexpr int kDownloadResponse = 1001;

// The application has no window of its own to lend focus, and a window
// presented without a user time may stay behind others: use the X server's
// current time where there is one.
guint32 presentationTime(GtkWidget* dialog) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* window = gtk_widget_get_window(dialog);
  if (window && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
#endif
  (void)dialog;
  return GDK_CURRENT_TIME;
}

void bringForward(GtkWidget* dialog) {
  // Realizing creates the GdkWindow that presentationTime() looks up; without it the lookup gives
  // null and the time falls back to GDK_CURRENT_TIME.
  gtk_widget_realize(dialog);
  gtk_window_present_with_time(GTK_WINDOW(dialog), presentationTime(dialog));
}

}  // namespace

UpdateNotice::~UpdateNotice() { close(); }

void UpdateNotice::show(const std::string& title, const std::string& text, bool offerDownload, Answer answer) {
  if (dialog_) {
    bringForward(dialog_.get());
    return;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
                                             title.c_str());
  // GTK owns a toplevel window itself, so dialog_ takes a reference of its own to keep the pointer
  // valid until close().
  dialog_ = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref_sink(dialog)));
  answer_ = std::move(answer);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), L("Tamam", "OK").c_str(), kOkResponse);
  if (offerDownload) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), L("İndir", "Download").c_str(), kDownloadResponse);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kOkResponse);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  response_ = connectSignal(dialog, "response", G_CALLBACK(&UpdateNotice::onResponse), this);
  bringForward(dialog);
}

void UpdateNotice::onResponse(GtkDialog*, gint response, gpointer data) {
  auto* self = static_cast<UpdateNotice*>(data);
  // Moved out first, since close() clears answer_.
  Answer answer = std::move(self->answer_);
  self->close();
  // Last: the answer may show the next notice.
  if (answer) answer(response == kDownloadResponse);
}

void UpdateNotice::close() {
  answer_ = nullptr;
  if (!dialog_) return;
  GObjectPtr<GtkWidget> dialog = std::move(dialog_);
  response_.disconnect();
  gtk_widget_destroy(dialog.get());
}

}  // namespace tembrix
