// The game's view shows the game page and nothing else: links, new windows
// and drops cannot put another page in its place, web links the user follows
// open in the browser, and a page other than the game cannot use the
// messages' powers.
#include <signal.h>

#include "game/gesture_release.h"
#include "tests/integration/app/shell_fixture.h"

namespace tembrix::test {
namespace {

const std::string kOther = std::string(TEMBRIX_SOURCE_DIR) + "/tests/fixtures/page/other.html";

class PageLock : public ShellFixture {
 protected:
  void SetUp() override {
    log = installLinkHandler(dir.path());
    startShell();
    page("window.__seen.loadMark = Math.random()");
    loadMark = page("window.__seen.loadMark");
    gameUri = webkit_web_view_get_uri(webView());
  }

  // Runs `script` in the page as the user's click would (the native side's
  // scripts count as a user gesture), then gives a navigation time to happen.
  void act(const std::string& script) {
    page("(() => { " + script + " })(), true");
    runFor(std::chrono::milliseconds(800));
  }
  void expectTheSameGamePage() {
    EXPECT_EQ(std::string(webkit_web_view_get_uri(webView())).substr(0, gameUri.size()), gameUri);
    EXPECT_EQ(page("window.__seen && window.__seen.loadMark"), loadMark) << "the page was replaced";
    EXPECT_EQ(storedOnDisk("tembrix-best"), std::nullopt) << "another page stored its record";
  }
  std::string opened() { return readFile(log); }

  std::filesystem::path log;
  nlohmann::json loadMark;
  std::string gameUri;
  TrayHost host;  // the game lives in the popup
};

std::string clickLink(const std::string& href, const std::string& target = "") {
  return "const a = document.createElement('a'); a.href = '" + href + "'; a.target = '" + target +
         "'; document.body.append(a); a.click();";
}

struct Attempt {
  const char* what;
  std::string script;
  const char* opensInBrowser;  // or nothing
};

void PrintTo(const Attempt& c, std::ostream* os) { *os << c.what; }

class Navigations : public PageLock, public testing::WithParamInterface<Attempt> {};

TEST_P(Navigations, LeaveTheGamePageInTheView) {
  act(GetParam().script);
  expectTheSameGamePage();
  if (GetParam().opensInBrowser) {
    ASSERT_TRUE(runUntil([&] { return !opened().empty(); }));
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(opened(), std::string(GetParam().opensInBrowser) + "\n") << "opened once, in the browser";
  } else {
    EXPECT_EQ(opened(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Navigations,
    testing::Values(
        Attempt{"a link to another file beside the page", clickLink("other.html"), nullptr},
        Attempt{"a link to another file elsewhere", clickLink("file:///etc/hostname"), nullptr},
        Attempt{"a script that sets the address", "location.href = 'other.html';", nullptr},
        Attempt{"a followed https link", clickLink("https://tembrix.app/about?x=1"), "https://tembrix.app/about?x=1"},
        Attempt{"a followed http link in a new window", clickLink("http://127.0.0.1:8080/help", "_blank"),
                "http://127.0.0.1:8080/help"},
        Attempt{"window.open of a web address", "window.open('https://tembrix.app/w');", "https://tembrix.app/w"},
        Attempt{"window.open of another file", "window.open('other.html');", nullptr},
        Attempt{"a form sent to the web", "const f = document.createElement('form'); f.method = 'post'; "
                "f.action = 'https://tembrix.app/form'; document.body.append(f); f.submit();", nullptr},
        Attempt{"a mail link", clickLink("mailto:someone@example.org"), nullptr}));

TEST_F(PageLock, TheGamePageItselfStillLoads) {
  // A fragment stays within the page, and the page can still post.
  act("location.hash = '#snake';");
  EXPECT_EQ(page("window.__seen.loadMark"), loadMark);
  post("store", "'{\"after\":\"fragment\"}'");
  EXPECT_EQ(storedOnDisk("tembrix-best"), "{\"after\":\"fragment\"}");

  // A reload (Reset High Scores relies on it) loads the page anew.
  act("location.reload();");
  ASSERT_TRUE(waitForPage(webView(), "window.__seen && window.__seen.loadMark === undefined"));
  EXPECT_TRUE(delegate->game().pageLoaded());
}

TEST_F(PageLock, AForeignPageThatGetsInAnywayHasNoPowers) {
  // Without the navigation policy, as if a way round it had been found.
  const guint decidePolicy = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  while (gulong handler = g_signal_handler_find(webView(), G_SIGNAL_MATCH_ID, decidePolicy, 0, nullptr, nullptr, nullptr)) {
    g_signal_handler_disconnect(webView(), handler);
  }
  const GCharPtr other(g_filename_to_uri(kOther.c_str(), nullptr, nullptr));
  webkit_web_view_load_uri(webView(), other.get());
  ASSERT_TRUE(waitForPage(webView(), "document.title === 'other page'"));
  post("store", "'{\"planted\":2}'");
  post("detach", "null");
  EXPECT_EQ(storedOnDisk("tembrix-best"), std::nullopt);
  EXPECT_EQ(delegate->gameWindow(), nullptr);
  runFor(std::chrono::milliseconds(1500));
  EXPECT_EQ(page("window.__heard === undefined"), true) << "the LAN link answered its request to host";
}

// The centre of a widget on the screen.
std::pair<int, int> centreOf(GtkWidget* widget) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  int x = 0, y = 0, originX = 0, originY = 0;
  gtk_widget_translate_coordinates(widget, toplevel, gtk_widget_get_allocated_width(widget) / 2,
                                   gtk_widget_get_allocated_height(widget) / 2, &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
  return {originX + x, originY + y};
}

// Real input (XTEST) through xdotool, with the main loop running meanwhile.
void xdotool(const std::string& steps) {
  GError* error = nullptr;
  const std::string command = "xdotool " + steps;
  GObjectPtr<GSubprocess> process(g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &error, "sh", "-c", command.c_str(), nullptr));
  ASSERT_TRUE(process) << error->message;
  bool done = false;
  g_subprocess_wait_async(process.get(), nullptr, +[](GObject*, GAsyncResult*, gpointer flag) {
    *static_cast<bool*>(flag) = true;
  }, &done);
  ASSERT_TRUE(runUntil([&] { return done; }));
  runFor(std::chrono::milliseconds(300));
}

// Drags with the real pointer (XTEST) from one point to another and drops.
void dragAndDrop(std::pair<int, int> from, std::pair<int, int> to) {
  auto at = [](std::pair<int, int> p, int dx = 0) {
    return std::to_string(p.first + dx) + " " + std::to_string(p.second + dx);
  };
  xdotool("mousemove " + at(from) + " mousedown 1 sleep 0.1 mousemove " + at(from, 15) + " sleep 0.2 mousemove " +
          at(to, -10) + " sleep 0.3 mousemove " + at(to) + " sleep 0.3 mouseup 1");
}

GtkWidget* windowAt(int x, int y, GtkWidget* child) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 120);
  gtk_window_move(GTK_WINDOW(window), x, y);
  gtk_container_add(GTK_CONTAINER(window), child);
  gtk_widget_show_all(window);
  return window;
}

void offerTheOtherPage(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint) {
  const GCharPtr uri(g_filename_to_uri(kOther.c_str(), nullptr, nullptr));
  gchar* uris[] = {uri.get(), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

void keepFirstUri(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint, gpointer out) {
  GStrvPtr uris(gtk_selection_data_get_uris(data));
  if (uris && uris.get()[0]) *static_cast<std::string*>(out) = uris.get()[0];
}

TEST_F(PageLock, ADroppedFileIsNotTakenIn) {
  // In a window of its own: the popup closes as soon as another window is used.
  post("detach", "null");
  ASSERT_NE(delegate->gameWindow(), nullptr);
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(delegate->gameWindow()); }));

  static GtkTargetEntry uriList = {const_cast<gchar*>("text/uri-list"), 0, 0};
  GtkWidget* source = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(source), gtk_label_new("drag me"));
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, &uriList, 1, static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK));
  g_signal_connect(source, "drag-data-get", G_CALLBACK(offerTheOtherPage), nullptr);
  // A plain drop site beside it shows that a drag made this way does drop.
  GtkWidget* control = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(control), gtk_label_new("drop here"));
  gtk_drag_dest_set(control, GTK_DEST_DEFAULT_ALL, &uriList, 1, static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK));
  std::string received;
  g_signal_connect(control, "drag-data-received", G_CALLBACK(keepFirstUri), &received);
  GtkWidget* sourceWindow = windowAt(20, 20, source);
  GtkWidget* controlWindow = windowAt(20, 400, control);
  ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(source) && gtk_widget_get_mapped(control); }));
  runFor(std::chrono::milliseconds(300));

  dragAndDrop(centreOf(source), centreOf(control));
  EXPECT_TRUE(runUntil([&] { return !received.empty(); })) << "the drag never dropped anywhere";

  dragAndDrop(centreOf(source), centreOf(GTK_WIDGET(webView())));
  runFor(std::chrono::milliseconds(800));
  expectTheSameGamePage();

  gtk_widget_destroy(sourceWindow);
  gtk_widget_destroy(controlWindow);
}

TEST_F(PageLock, TheReleaseOfInputEntriesOpensNothing) {
  // gesture_release.h: after every 64 key presses and clicks the page asks
  // for a window, which WebKit needs to drop its entries for them.
  ASSERT_TRUE(gestureReleaseAvailable()) << "this WebKit cannot check window.open's gesture";
  int windowsAsked = 0;
  SignalConnection counter(webView(), g_signal_connect(webView(), "create",
      G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer asked) -> GtkWidget* {
        ++*static_cast<int*>(asked);
        return nullptr;
      }), &windowsAsked));
  post("detach", "null");
  ASSERT_NE(delegate->gameWindow(), nullptr);
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(delegate->gameWindow()); }));

  std::string presses = "key --delay 5";
  for (int i = 0; i < 100; ++i) presses += " shift";
  xdotool(presses);
  const auto [x, y] = centreOf(GTK_WIDGET(webView()));
  xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y + 200) + " click --repeat 30 --delay 20 1");

  EXPECT_EQ(page("window.__seen.keys.length"), 100) << "every key still reached the page";
  EXPECT_EQ(windowsAsked, 2) << "130 inputs: a window asked for at the 64th and the 128th";
  expectTheSameGamePage();
  EXPECT_EQ(opened(), "");
  EXPECT_NE(delegate->gameWindow(), nullptr) << "the game's own window went";
}

}  // namespace
}  // namespace tembrix::test
