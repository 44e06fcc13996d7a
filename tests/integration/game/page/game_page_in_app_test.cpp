// The shipped game page inside the real app: what it posts reaches the native
// side in the right shape, and every game is drawn in light and dark (the
// pictures go to $TEMBRIX_SCREENSHOT_DIR, default build/screenshots, for review).
#include <cairo.h>

#include "tests/integration/app/shell_fixture.h"

namespace tembrix::test {
namespace {

class ShippedPage : public ShellFixture {
 protected:
  void SetUp() override { startShell(std::nullopt, "../../resources"); }
  void waitForShell() { ASSERT_TRUE(waitForPage(webView(), "window.TembrixUI && TembrixUI.shell.current()")); }
  TrayHost host;  // the game lives in the popup
};

TEST_F(ShippedPage, StoresItsRecordWithTheThemeAndSwitchesTheAppearance) {
  waitForShell();
  page("(TembrixUI.store.setTheme('dark'), true)");
  ASSERT_TRUE(runUntil([&] {
    auto record = DefaultsStore(dir.path() / "defaults.json").stringForKey("tembrix-best");
    return record && record->find("dark") != std::string::npos;
  }));
  const auto record = nlohmann::json::parse(*DefaultsStore(dir.path() / "defaults.json").stringForKey("tembrix-best"));
  ASSERT_TRUE(record.is_object());
  EXPECT_EQ(record["prefs"]["theme"], "dark");
  EXPECT_TRUE(waitForPage(webView(), "window.matchMedia('(prefers-color-scheme: dark)').matches"));

  page("(TembrixUI.store.setTheme('system'), true)");
  EXPECT_TRUE(waitForPage(webView(), "!window.matchMedia('(prefers-color-scheme: dark)').matches"));
}

TEST_F(ShippedPage, SavesAScoreCardAsAPngAndShowsTheToast) {
  waitForShell();
  const std::filesystem::path desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP)
                                            ? g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP)
                                            : g_get_home_dir();
  const auto before = std::distance(std::filesystem::directory_iterator(desktop), {});
  page("TembrixUI.card.share('save', TembrixUI.card.draw({title: '2048', gameColor: '#f59e0b', "
       "label: 'Score', value: 2048, bestLabel: 'Best', best: 4096, date: '16 December 2026', "
       "app: 'Tembrix'}), '2048')");
  ASSERT_TRUE(runUntil([&] { return std::distance(std::filesystem::directory_iterator(desktop), {}) > before; }));
  std::filesystem::path saved;
  for (const auto& entry : std::filesystem::directory_iterator(desktop)) {
    if (entry.path().filename().string().starts_with("Tembrix 2048 ")) saved = entry.path();
  }
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(readFile(saved).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_TRUE(waitForPage(webView(), "document.body.innerText.includes('Saved to Desktop')"));
  std::filesystem::remove(saved);
}

TEST_F(ShippedPage, TheLanLobbyPostsCommandsAndHearsEvents) {
  waitForShell();
  page("(window.__posted = [], (() => { const h = window.webkit.messageHandlers.lan; const post = h.postMessage.bind(h);"
       " h.postMessage = (b) => { window.__posted.push(b); post(b); }; })(), true)");
  page("(TembrixUI.shell.open('connect4'), TembrixUI.shell.current().setMode('lan'), true)");
  page("(TembrixUI.lan.cmd('host'), true)");
  ASSERT_TRUE(waitForPage(webView(), "window.__posted.length >= 1"));
  for (const auto& body : page("window.__posted")) {
    ASSERT_TRUE(body.is_string()) << body;
    const auto command = nlohmann::json::parse(body.get<std::string>(), nullptr, false);
    ASSERT_TRUE(command.is_object()) << body;
    EXPECT_TRUE(command["cmd"].is_string()) << body;
  }
  // The link answers: "hosting" with an avahi-daemon, "error" without one.
  EXPECT_TRUE(waitForPage(webView(), "(() => { const s = TembrixUI.lan.state(); "
                                     "return s.phase === 'hosting' || s.errors.length > 0; })()"));
  if (g_getenv("TEMBRIX_LAN_SERVICES")) {
    EXPECT_TRUE(waitForPage(webView(), "TembrixUI.lan.state().phase === 'hosting'"));
  }
  page("(TembrixUI.lan.cmd('leave'), true)");
}

void snapshot(WebKitWebView* view, const std::filesystem::path& file) {
  bool done = false;
  struct Pending {
    bool* done;
    std::filesystem::path file;
  } pending{&done, file};
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        if (cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
          cairo_surface_write_to_png(surface, p->file.c_str());
          cairo_surface_destroy(surface);
        }
        *p->done = true;
      },
      &pending);
  runUntil([&] { return done; });
}

TEST_F(ShippedPage, DrawsEveryGameInLightAndDark) {
  waitForShell();
  const char* folder = g_getenv("TEMBRIX_SCREENSHOT_DIR");
  const std::filesystem::path out = folder ? folder : TEMBRIX_BUILD_DIR "/screenshots";
  std::filesystem::create_directories(out);
  delegate->statusClicked(Rect{640, 30, 0, 0}, 0);  // shown, so that it paints
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  for (const char* theme : {"light", "dark"}) {
    page(std::string("(TembrixUI.store.setTheme('") + theme + "'), true)");
    for (const char* game : {"2048", "snake", "mines", "memory", "connect4"}) {
      page(std::string("(TembrixUI.shell.open('") + game + "'), true)");
      runFor(std::chrono::milliseconds(400));
      const auto file = out / (std::string(game) + "-" + theme + ".png");
      snapshot(webView(), file);
      EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
  }
}

// With no tray in the session the window is the app: the page offers no way
// back to a popup until a tray comes.
class ShippedPageWithoutATray : public ShellFixture {
 protected:
  bool buttonHidden(const char* label) {
    return page(std::string("document.querySelector('[aria-label=\"' + TembrixUI.t('") + label +
                "') + '\"]').hidden")
        .get<bool>();
  }
};

TEST_F(ShippedPageWithoutATray, OffersNoAttachUntilATrayComes) {
  startShell(std::nullopt, "../../resources");
  ASSERT_TRUE(waitForPage(webView(), "window.TembrixUI && TembrixUI.shell.current()"));
  ASSERT_TRUE(runUntil([&] { return delegate->gameWindow() != nullptr; }));
  ASSERT_TRUE(waitForPage(webView(), "document.documentElement.classList.contains('windowed')"));
  EXPECT_TRUE(buttonHidden("attach"));
  EXPECT_TRUE(buttonHidden("detach"));

  TrayHost host;
  ASSERT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Tray; }));
  EXPECT_TRUE(waitForPage(webView(), "window.__canAttach === true"));
  EXPECT_FALSE(buttonHidden("attach"));
  page("(document.querySelector('[aria-label=\"' + TembrixUI.t('attach') + '\"]').click(), true)");
  EXPECT_TRUE(runUntil([&] { return delegate->gameWindow() == nullptr && popupVisible(); }));
}

}  // namespace
}  // namespace tembrix::test
