// The shell as a tray host and the user meet it: the item registers, left
// clicks open and close the popup at the click, right clicks never open it,
// the popup hides when it loses the focus, and the page starts with the
// stored record and theme.
#include "app/x11_time.h"
#include "tests/integration/app/shell_fixture.h"

namespace tembrix::test {
namespace {

class Shell : public ShellFixture {};

// The host is up before the shell starts, so the item can register with it at once and the XEmbed
// fallback stays unused.
TEST_F(Shell, RegistersWithTheTrayHostAndTogglesThePopupAtTheClick) {
  TrayHost host;
  startShell();
  const std::string item = host.waitForItem();
  ASSERT_FALSE(item.empty());
  ASSERT_TRUE(runUntil([&] { return delegate->statusItem()->usesStatusNotifier(); }));
  EXPECT_FALSE(delegate->statusItem()->usesXEmbed());
  EXPECT_EQ(host.itemProperty(item, "Title"), "Tembrix");
  EXPECT_EQ(host.itemProperty(item, "ItemIsMenu"), "false");
  EXPECT_EQ(host.itemProperty(item, "Menu"), "/MenuBar");
  runFor(std::chrono::milliseconds(300));
  // The 300 ms before this line leave room for a late second registration, which an immediate
  // count would miss.
  EXPECT_EQ(host.registeredItems().size(), 1u) << "registered once, not again when the watch reports";

  host.click(item, "Activate", 700, 30);
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  GtkWindow* popup = delegate->popover().window();
  // Activation is awaited because the key sent further down goes to whichever window holds the
  // focus at that moment.
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(popup); }));
  int x = 0, y = 0, width = 0, height = 0;
  // GTK learns where the window manager put the window from its configure
  // event, which may come after the window is already active.
  runUntil([&] {
    // Each poll reads the position afresh into x and y. The result of the wait is not asserted:
    // after a timeout the expectations below fail and show the last position seen. The popup is
    // centred on the click, so x is 700 - 230 = 470.
    gtk_window_get_position(popup, &x, &y);
    return x == 700 - 460 / 2 && y == 30;
  });
  gtk_window_get_size(popup, &width, &height);
  EXPECT_EQ(width, 460);
  EXPECT_EQ(height, 760);
  EXPECT_EQ(x, 700 - 460 / 2);
  EXPECT_EQ(y, 30);
  // The page has the keyboard focus: a key typed now reaches it.
  EXPECT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(webView())); }));
  // With no window named, xdotool types into the focused window, so the key takes the real path
  // through the X server and not a shortcut inside GTK.
  ASSERT_TRUE(g_spawn_command_line_sync("xdotool key x", nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(waitForPage(webView(), "window.__seen.keys.includes('x')"));

  // The same click now closes the popup. Watching for another 300 ms catches a popup that hides
  // and then opens again from the one click.
  host.click(item, "Activate", 700, 30);
  ASSERT_TRUE(runUntil([&] { return !popupVisible(); }));
  runFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(popupVisible());

  host.click(item, "Activate", 700, 30);
  EXPECT_TRUE(runUntil([&] { return popupVisible(); }));
}

TEST_F(Shell, ARightClickNeverOpensThePopup) {
  TrayHost host;
  startShell();
  const std::string item = host.waitForItem();
  host.click(item, "ContextMenu", 700, 30);
  runFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(popupVisible());
  GtkMenu* menu = nullptr;
  // The list belongs to the caller but its windows do not. g_list_delete_link frees the current
  // node and returns the next, so the loop must run to the end: leaving at the first match would
  // leak the remaining nodes.
  for (GList* l = gtk_window_list_toplevels(); l; l = g_list_delete_link(l, l)) {
    if (GTK_IS_WINDOW(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
        gtk_window_get_type_hint(GTK_WINDOW(l->data)) == GDK_WINDOW_TYPE_HINT_POPUP_MENU) {
      // GTK puts a menu inside a popup toplevel of its own, so the menu is that window's child.
      // The type hint tells it from the shell's other toplevels.
      menu = GTK_MENU(gtk_bin_get_child(GTK_BIN(l->data)));
    }
  }
  ASSERT_NE(menu, nullptr) << "the status menu is shown at the click";
  gtk_menu_popdown(menu);
  runFor(std::chrono::milliseconds(100));

  // After the menu closed, a left click is a left click again.
  host.click(item, "Activate", 700, 30);
  EXPECT_TRUE(runUntil([&] { return popupVisible(); }));
}

TEST_F(Shell, ThePopupHidesWhenAnotherWindowTakesTheFocus) {
  TrayHost host;
  startShell();
  host.click(host.waitForItem(), "Activate", 500, 30);
  GtkWindow* popup = delegate->popover().window();
  // The popup must hold the focus first, otherwise there is none for the other window to take and
  // the hiding would prove nothing.
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(popup); }));

  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(other);
  gtk_widget_realize(other);
  // A window manager may refuse the focus to a window presented with an outdated time, so a time
  // is passed along.
  gtk_window_present_with_time(GTK_WINDOW(other), presentationTime(other));
  EXPECT_TRUE(runUntil([&] { return !popupVisible(); }));
  gtk_widget_destroy(other);
}

TEST_F(Shell, EscapeInsideThePageLeavesThePopupOpen) {
  TrayHost host;
  startShell();
  host.click(host.waitForItem(), "Activate", 500, 30);
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(delegate->popover().window()); }));
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // gdk_event_free drops a reference on the event's window, so the event needs one of its own;
  // without it the web view's window would lose a reference it still relies on.
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(webView()))));
  event->key.keyval = GDK_KEY_Escape;
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  // GTK looks up the device of a key event, and one made by hand has none until it is set here.
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(event);
  gdk_event_free(event);
  // Nothing is expected to happen, so there is no condition to wait for; the loop runs for a fixed
  // time in which a popup that reacts to Escape would close.
  runFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(popupVisible());
}

TEST_F(Shell, WithoutATrayHostAnXEmbedIconStandsIn) {
  // trayer is a system tray of the XEmbed kind only.
  GError* error = nullptr;
  GSubprocess* tray = g_subprocess_new(G_SUBPROCESS_FLAGS_STDERR_SILENCE, &error, "trayer",
                                       "--SetDockType", "true", nullptr);
  // The error is null on success. The message is read only when the assertion fails, because the
  // streamed part is not evaluated otherwise.
  ASSERT_NE(tray, nullptr) << error->message;
  startShell();
  EXPECT_TRUE(runUntil([&] { return delegate->statusItem()->usesXEmbed(); }));
  EXPECT_FALSE(delegate->statusItem()->usesStatusNotifier());
  EXPECT_TRUE(runUntil([&] { return delegate->statusItem()->xembedIconEmbedded(); }));

  // A click on the icon, as the user clicks it, opens the popup next to it.
  ASSERT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Tray; }));
  if (delegate->gameWindow()) post("attach", "null");  // opened before the tray was up
  // Starting from a closed popup ensures that the one seen below was opened by the click.
  delegate->popover().close();
  ASSERT_TRUE(runUntil([&] { return delegate->statusItem()->xembedIconArea().has_value(); }));
  const Rect icon = *delegate->statusItem()->xembedIconArea();
  // The centre of the icon in whole pixels: an icon at 100,0 of 24x24 gives "112 12".
  const std::string at = std::to_string(icon.x + icon.width / 2) + " " + std::to_string(icon.y + icon.height / 2);
  ASSERT_TRUE(g_spawn_command_line_sync(("xdotool mousemove " + at + " click 1").c_str(), nullptr, nullptr,
                                        nullptr, nullptr));
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  GtkWindow* popup = delegate->popover().window();
  EXPECT_TRUE(runUntil([&] {
    const Rect frame = frameOnScreen(popup);
    // The tray's place on the screen is not fixed, so either side counts: the popup ends where the
    // icon begins or begins where it ends. For an icon at 100,0 of 24x24 the popup's top must be
    // at 24, and its width must span x = 112.
    const bool besideVertically = frame.bottom() == icon.y || frame.y == icon.bottom();
    const int centre = icon.x + icon.width / 2;
    return frame.width == 460 && besideVertically && frame.x <= centre && centre <= frame.right();
  })) << "icon at " << icon.x << "," << icon.y << " " << icon.width << "x" << icon.height << ", popup at "
      << frameOnScreen(popup).x << "," << frameOnScreen(popup).y;
  // Dropping the last reference does not end the child process, so the tray is killed first; left
  // running, it would still offer a tray to later tests.
  g_subprocess_force_exit(tray);
  g_object_unref(tray);
}

TEST_F(Shell, ThePageStartsWithTheStoredRecord) {
  startShell(R"({ "snake" : 12,  "prefs": {"theme":"light"} })");
  // The record is stored with extra spaces and compared without them: the page holds a parsed
  // value, not the stored text. The type check that follows rules out a plain string.
  EXPECT_EQ(page("window.__seen.bestAtStart"), R"({"snake":12,"prefs":{"theme":"light"}})");
  EXPECT_EQ(page("window.__seen.bestType"), "object");
}

TEST_F(Shell, WithoutARecordThePageGetsAnEmptyObject) {
  startShell();
  EXPECT_EQ(page("window.__seen.bestAtStart"), "{}");
}

struct ThemeAtStart {
  const char* record;
  bool dark;
};

// GoogleTest finds this by its name and prints the record for a parameter instead of its raw
// bytes.
void PrintTo(const ThemeAtStart& c, std::ostream* os) { *os << c.record; }

class StoredTheme : public ShellFixture, public testing::WithParamInterface<ThemeAtStart> {};

TEST_P(StoredTheme, IsActiveBeforeThePageShows) {
  startShell(std::string(GetParam().record));
  EXPECT_EQ(page("window.__seen.darkAtStart"), GetParam().dark) << GetParam().record;
}

// The last record differs from the first only in its capital D: theme names are matched exactly,
// and an unknown one leaves the page light.
INSTANTIATE_TEST_SUITE_P(Records, StoredTheme,
                         testing::Values(ThemeAtStart{R"({"prefs":{"theme":"dark"}})", true},
                                         ThemeAtStart{R"({"prefs":{"theme":"light"}})", false},
                                         ThemeAtStart{R"({"prefs":{"theme":"Dark"}})", false}));

// The first start registers opening at login, once; settings that cannot be
// read say nothing of a first start, and are left as they are.
struct FirstStart {
  const char* what;
  // When true, a directory stands where the settings file should be.
  bool unreadable;
  // Whether the autostart entry is expected after the start.
  bool registers;
};

void PrintTo(const FirstStart& c, std::ostream* os) { *os << c.what; }

class Settings : public ShellFixture, public testing::WithParamInterface<FirstStart> {};

TEST_P(Settings, DecideTheFirstStartAndAreNeverOverwrittenWhenUnreadable) {
  const auto entry = std::filesystem::path(g_get_user_config_dir()) / "autostart" / "tembrix.desktop";
  // An entry left by an earlier run would pass for a registration, so it is removed before the
  // start and again after the check.
  std::filesystem::remove(entry);
  const auto file = dir.path() / "defaults.json";
  if (GetParam().unreadable) std::filesystem::create_directory(file);  // read() fails with EISDIR
  TrayHost host;  // the login item is registered where a tray shows the icon
  // Uses launch and not startShell, which would mark the first start as done and leave nothing to
  // register.
  launch(std::make_unique<DefaultsStore>(file));
  ASSERT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Tray; }));
  runFor(std::chrono::milliseconds(200));
  EXPECT_EQ(std::filesystem::exists(entry), GetParam().registers);
  std::filesystem::remove(entry);

  post("store", "'{\"snake\":2}'");
  delegate->resetScores();
  // A store after the reset must win over both the first record and the reset, so 3 is expected
  // below, not 2 or nothing.
  post("store", "'{\"snake\":3}'");
  store->flush();
  if (GetParam().unreadable) {
    EXPECT_TRUE(std::filesystem::is_directory(file) && std::filesystem::is_empty(file));
    // Exactly one entry, the directory itself, so no temporary or backup file was left next to it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing beside it";
    EXPECT_EQ(store->stringForKey("tembrix-best"), "{\"snake\":3}") << "the run goes on in memory";
  } else {
    // A second store reads the file anew, so the value comes from the disk and not from the memory
    // of the running one. The flush above has to come first.
    EXPECT_EQ(DefaultsStore(file).stringForKey("tembrix-best"), "{\"snake\":3}");
    EXPECT_TRUE(DefaultsStore(file).boolForKey("launchAtLoginConfigured"));
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, Settings,
                         testing::Values(FirstStart{"no settings yet", false, true},
                                         FirstStart{"settings that cannot be read", true, false}));

TEST_F(Shell, ThePageThemeMessageSwitchesTheAppearance) {
  startShell();
  post("theme", "'dark'");
  EXPECT_TRUE(waitForPage(webView(), "window.matchMedia('(prefers-color-scheme: dark)').matches"));
  // Null drops the page's choice and the look follows the desktop again, which is light in the
  // test session.
  post("theme", "null");
  EXPECT_TRUE(waitForPage(webView(), "!window.matchMedia('(prefers-color-scheme: dark)').matches"));
}

}  // namespace
}  // namespace tembrix::test
