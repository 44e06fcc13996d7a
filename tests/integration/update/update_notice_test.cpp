// The notice dialogs under a real display: texts, buttons and the answer.
#include "update/update_notice.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/language.h"
#include "common/glib_ptr.h"

namespace tembrix {
namespace {

// What a visitor saw of the dialog while it was up.
struct Seen {
  bool found = false;
  bool active = false;
  bool modal = false;
  std::string primary;
  std::string secondary;
  std::vector<std::string> buttons;
  std::string defaultButton;
};

// Finds the notice among the toplevel windows once it is on screen and in
// front, writes down what it shows, and presses the button labelled `press`.
class Visitor {
 public:
  explicit Visitor(std::string press) : press_(std::move(press)) {
    poll_.reset(g_timeout_add(20, &Visitor::visit, this));
  }
  const Seen& seen() const { return seen_; }

 private:
  static GtkMessageDialog* findNotice() {
    GList* windows = gtk_window_list_toplevels();
    GtkMessageDialog* notice = nullptr;
    for (GList* item = windows; item; item = item->next) {
      if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
        notice = GTK_MESSAGE_DIALOG(item->data);
      }
    }
    g_list_free(windows);
    return notice;
  }

  static gboolean visit(gpointer data) {
    auto* self = static_cast<Visitor*>(data);
    GtkMessageDialog* notice = findNotice();
    if (!notice) return G_SOURCE_CONTINUE;
    // Give the window manager a moment to hand over the focus.
    if (!gtk_window_is_active(GTK_WINDOW(notice)) && ++self->waits_ < 150) return G_SOURCE_CONTINUE;

    Seen& seen = self->seen_;
    seen.found = true;
    seen.active = gtk_window_is_active(GTK_WINDOW(notice));
    seen.modal = gtk_window_get_modal(GTK_WINDOW(notice));
    gchar* rawPrimary = nullptr;
    gchar* rawSecondary = nullptr;
    g_object_get(notice, "text", &rawPrimary, "secondary-text", &rawSecondary, nullptr);
    const GCharPtr primary(rawPrimary);
    const GCharPtr secondary(rawSecondary);
    seen.primary = primary ? primary.get() : "";
    seen.secondary = secondary ? secondary.get() : "";

    GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(notice), 1000);
    GList* buttons = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(ok)));
    GtkWidget* toPress = nullptr;
    for (GList* item = buttons; item; item = item->next) {
      if (!GTK_IS_BUTTON(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) continue;
      const std::string label = gtk_button_get_label(GTK_BUTTON(item->data));
      seen.buttons.push_back(label);
      if (gtk_widget_has_default(GTK_WIDGET(item->data))) seen.defaultButton = label;
      if (label == self->press_) toPress = GTK_WIDGET(item->data);
    }
    g_list_free(buttons);

    // Unknown label: close the dialog as the window manager would.
    if (toPress) {
      gtk_button_clicked(GTK_BUTTON(toPress));
    } else {
      gtk_dialog_response(GTK_DIALOG(notice), GTK_RESPONSE_DELETE_EVENT);
    }
    self->poll_.forget();
    return G_SOURCE_REMOVE;
  }

  std::string press_;
  Seen seen_;
  int waits_ = 0;
  SourceId poll_;
};

struct Case {
  bool turkish;
  bool offerDownload;
  std::string press;
  std::vector<std::string> buttons;
  std::string defaultButton;
  bool downloadChosen;
};

TEST(UpdateNotice, ShowsTextsAndButtonsAndReportsTheAnswer) {
  const Case cases[] = {
      {false, true, "Download", {"OK", "Download"}, "OK", true},
      {false, true, "OK", {"OK", "Download"}, "OK", false},
      {false, false, "OK", {"OK"}, "OK", false},
      {true, true, "İndir", {"Tamam", "İndir"}, "Tamam", true},
      {true, true, "Tamam", {"Tamam", "İndir"}, "Tamam", false},
      {true, false, "Tamam", {"Tamam"}, "Tamam", false},
      {false, true, "(closed by the window manager)", {"OK", "Download"}, "OK", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.turkish ? "Turkish, press " : "English, press ") + c.press);
    shellTurkish = c.turkish;
    Visitor visitor(c.press);
    const bool download = showUpdateNotice("New Version: v99.1", "Open the Tembrix menu in the system tray to download it.",
                                           c.offerDownload);
    shellTurkish = false;

    const Seen& seen = visitor.seen();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.primary, "New Version: v99.1");
    EXPECT_EQ(seen.secondary, "Open the Tembrix menu in the system tray to download it.");
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.defaultButton, c.defaultButton);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.active) << "the notice did not come to the front";
    EXPECT_EQ(download, c.downloadChosen);
  }
}

TEST(UpdateNotice, DialogIsGoneAfterTheAnswer) {
  Visitor visitor("OK");
  showUpdateNotice("You’re Up to Date", "v1.2 is the latest version.", false);
  ASSERT_TRUE(visitor.seen().found);
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) EXPECT_FALSE(GTK_IS_MESSAGE_DIALOG(item->data));
  g_list_free(windows);
}

}  // namespace
}  // namespace tembrix
