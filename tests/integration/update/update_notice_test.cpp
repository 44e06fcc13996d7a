// The notice alerts under a real display: texts, buttons, the answer through
// the response signal, one notice at a time, and no main loop of their own.
#include "update/update_notice.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/language.h"
#include "common/glib_ptr.h"
#include "tests/support/main_loop.h"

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

// The mapped message dialogs among the toplevels.
int noticesOnScreen() {
  int count = 0;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) ++count;
  }
  g_list_free(windows);
  return count;
}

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
    UpdateNotice notice;
    std::optional<bool> download;
    notice.show("New Version: v99.1", "Open the Tembrix menu in the system tray to download it.", c.offerDownload,
                [&](bool chosen) { download = chosen; });
    shellTurkish = false;
    EXPECT_FALSE(download) << "answered before anyone saw it";
    ASSERT_TRUE(test::runUntil([&] { return download.has_value(); }));

    const Seen& seen = visitor.seen();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.primary, "New Version: v99.1");
    EXPECT_EQ(seen.secondary, "Open the Tembrix menu in the system tray to download it.");
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.defaultButton, c.defaultButton);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.active) << "the notice did not come to the front";
    EXPECT_EQ(*download, c.downloadChosen);
    EXPECT_EQ(notice.shown(), nullptr);
  }
}

TEST(UpdateNotice, DialogIsGoneAfterTheAnswer) {
  Visitor visitor("OK");
  UpdateNotice notice;
  bool answered = false;
  notice.show("You’re Up to Date", "v1.2 is the latest version.", false, [&](bool) { answered = true; });
  ASSERT_TRUE(test::runUntil([&] { return answered; }));
  ASSERT_TRUE(visitor.seen().found);
  test::runFor(std::chrono::milliseconds(50));
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) EXPECT_FALSE(GTK_IS_MESSAGE_DIALOG(item->data));
  g_list_free(windows);
}

// A check that ends while a notice is up brings that one forward: one notice,
// with its own texts and answer.
TEST(UpdateNotice, ASecondNoticeBringsTheShownOneForward) {
  UpdateNotice notice;
  int firstAnswers = 0;
  int secondAnswers = 0;
  notice.show("New Version: v99.1", "first", true, [&](bool) { ++firstAnswers; });
  GtkWidget* shown = notice.shown();
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(test::runUntil([&] { return gtk_window_is_active(GTK_WINDOW(shown)); }));

  // Put out of sight (minimized); the second notice brings the first back.
  gtk_window_iconify(GTK_WINDOW(shown));
  ASSERT_TRUE(test::runUntil([&] {
    return (gdk_window_get_state(gtk_widget_get_window(shown)) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  }));
  notice.show("You’re Up to Date", "second", false, [&](bool) { ++secondAnswers; });
  EXPECT_EQ(notice.shown(), shown);
  EXPECT_TRUE(test::runUntil([&] {
    return (gdk_window_get_state(gtk_widget_get_window(shown)) & GDK_WINDOW_STATE_ICONIFIED) == 0 &&
           gtk_window_is_active(GTK_WINDOW(shown));
  })) << "the shown notice was not brought forward";
  test::runFor(std::chrono::milliseconds(100));
  EXPECT_EQ(noticesOnScreen(), 1);
  gchar* rawText = nullptr;
  g_object_get(shown, "secondary-text", &rawText, nullptr);
  const GCharPtr text(rawText);
  EXPECT_STREQ(text.get(), "first");

  gtk_dialog_response(GTK_DIALOG(shown), 1001);
  EXPECT_EQ(firstAnswers, 1);
  EXPECT_EQ(secondAnswers, 0);
  EXPECT_EQ(notice.shown(), nullptr);
}

// The app's main loop goes on while a notice is up, and ends when asked (Quit,
// SIGTERM): the notice has no loop of its own that would hold the app.
TEST(UpdateNotice, TheMainLoopEndsWhileANoticeIsShown) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  auto notice = std::make_unique<UpdateNotice>();
  bool answered = false;
  notice->show("New Version: v99.1", "text", true, [&](bool) { answered = true; });
  GtkWidget* shown = notice->shown();
  ASSERT_NE(shown, nullptr);
  struct Quit {
    GMainLoop* loop;
    GtkWidget* notice;
  } quit{loop, shown};
  // Quit once the notice is on screen, as the status menu's Quit does.
  g_timeout_add(20, [](gpointer data) -> gboolean {
    auto* q = static_cast<Quit*>(data);
    if (!gtk_widget_get_mapped(q->notice)) return G_SOURCE_CONTINUE;
    g_main_loop_quit(q->loop);
    return G_SOURCE_REMOVE;
  }, &quit);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  EXPECT_TRUE(gtk_widget_get_mapped(shown));
  EXPECT_FALSE(answered);
  // What the app does as it ends: the notice goes without an answer.
  notice.reset();
  test::runFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(answered);
  EXPECT_EQ(noticesOnScreen(), 0);
}

}  // namespace
}  // namespace tembrix
