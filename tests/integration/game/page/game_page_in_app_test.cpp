// The shipped game page inside the real app: what it posts reaches the native
// side in the right shape, and the screen shows every game in light and dark,
// in its own colours (the pictures go to $TEMBRIX_SCREENSHOT_DIR, default
// build/screenshots, for review).
#include <set>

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

TEST_F(ShippedPage, StoresTheGameTheUserPicksButNothingNewAtStart) {
  waitForShell();
  const struct {
    const char* stored;  // the page's localStorage as it loads
    const char* atStart;  // the same once it has started
  } cases[] = {
      // A first start opens the first game, which the empty record already means.
      {nullptr, nullptr},
      {R"({"prefs":{"game":"mines"}})", R"({"prefs":{"game":"mines"}})"},
      // A game the page no longer has gives way to the one it shows.
      {R"({"prefs":{"game":"retired-game"}})", R"({"v":1,"best":{},"prefs":{"theme":"system","game":"2048"}})"},
  };
  for (const auto& c : cases) {
    // Loaded again (the test session keeps the page's localStorage from one test to the next).
    const nlohmann::json stored = c.stored ? nlohmann::json(c.stored) : nlohmann::json();
    page("(localStorage.clear(), " + (c.stored ? "localStorage.setItem('tembrix-best', " + stored.dump() + "), " : std::string()) +
         "window.__before = true, location.reload(), true)");
    ASSERT_TRUE(waitForPage(webView(), "!window.__before && window.TembrixUI && TembrixUI.shell.current()"));
    EXPECT_EQ(page("localStorage.getItem('tembrix-best')"),
              c.atStart ? nlohmann::json(c.atStart) : nlohmann::json()) << (c.stored ? c.stored : "nothing stored");
  }

  page("(TembrixUI.shell.open('snake'), true)");
  ASSERT_TRUE(runUntil([&] {
    auto record = DefaultsStore(dir.path() / "defaults.json").stringForKey("tembrix-best");
    return record && record->find("snake") != std::string::npos;
  }));
  const auto record = nlohmann::json::parse(*DefaultsStore(dir.path() / "defaults.json").stringForKey("tembrix-best"));
  EXPECT_EQ(record["prefs"]["game"], "snake");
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

// The computer's move waits a moment: a new game or another mode in that moment
// drops it, rather than playing it onto the new board.
TEST_F(ShippedPage, ConnectFourDropsTheComputersPendingMove) {
  waitForShell();
  for (const char* restart : {"c.newGame()", "c.setMode('local'), c.setMode('ai')", "c.setLevel('hard')"}) {
    SCOPED_TRACE(restart);
    page("(TembrixUI.shell.open('connect4'), window.c = TembrixUI.shell.current(), c.setMode('ai'), c.newGame(), "
         "c.drop(3), true)");
    ASSERT_EQ(page("c.busy() && c.state().moves"), 1) << "the computer is thinking";
    page(std::string("(") + restart + ", true)");
    runFor(std::chrono::milliseconds(900));
    EXPECT_EQ(page("c.state().moves"), 0);
    page("(c.drop(2), true)");
    EXPECT_EQ(page("c.state().moves"), 1) << "the player can move";
    EXPECT_TRUE(waitForPage(webView(), "c.state().moves === 2 && !c.busy()")) << "and the computer answers";
  }
}

// A win against the computer adds to its streak and best; a win over the
// network does not (the link is stood in for: connected, as the host).
TEST_F(ShippedPage, ConnectFourStreakCountsOnlyGamesAgainstTheComputer) {
  waitForShell();
  page("(TembrixUI.lan.state = () => ({ phase: 'connected', role: 'host', peer: 'x', myName: 'me', peers: [], errors: [] }),"
       " TembrixUI.lan.send = () => {}, TembrixUI.lan.available = () => true, TembrixUI.lan.cmd = () => {}, true)");
  const struct {
    const char* mode;
    int streak;
  } cases[] = {{"lan", 0}, {"local", 0}, {"ai", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    page(std::string("(TembrixUI.shell.open('connect4'), window.c = TembrixUI.shell.current(), c.setMode('") + c.mode +
         "'), c.newGame(), window.bestBefore = TembrixUI.store.best('connect4'), true)");
    // Red (the player, or the host) has three on the bottom row and wins with column 4.
    page("(() => { const s = c.state(); [35, 36, 37].forEach((i) => s.board[i] = 1); [28, 29, 30].forEach((i) => s.board[i] = 2);"
         " s.moves = 6; s.turn = 1; c.drop(3); return true; })()");
    ASSERT_EQ(page("c.state().winner"), 1);
    EXPECT_EQ(page("c.stats()[0].value"), c.streak);
    EXPECT_EQ(page("TembrixUI.store.best('connect4') === bestBefore"), c.streak == 0);
  }
}

// Clicking a matched card while a wrong pair shows turns that pair down at once.
TEST_F(ShippedPage, MemoryHidesAMissedPairOnAClickOnAMatchedCard) {
  waitForShell();
  page("(TembrixUI.shell.open('memory'), window.m = TembrixUI.shell.current(), m.newGame(), true)");
  page("(() => { const cards = m.state().cards, of = (sym) => cards.map((c, i) => c.sym === sym ? i : -1).filter((i) => i >= 0);"
       " window.pick = { matched: of(0), a: of(1)[0], b: of(2)[0] }; m.flip(pick.matched[0]); m.flip(pick.matched[1]);"
       " m.flip(pick.a); m.flip(pick.b); return true; })()");
  ASSERT_EQ(page("document.querySelectorAll('.game-memory .mcard.up:not(.done)').length"), 2);
  page("(document.querySelectorAll('.game-memory .mcard')[pick.matched[0]].click(), true)");
  EXPECT_EQ(page("document.querySelectorAll('.game-memory .mcard.up:not(.done)').length"), 0);
  EXPECT_EQ(page("m.state().cards[pick.a].up || m.state().cards[pick.b].up"), false);
}

// Keys from the real keyboard: a focused control takes Enter and Space, the
// game's own keys act on its board, N starts a new game.
TEST_F(ShippedPage, KeysReachTheFocusedControlOrTheBoard) {
  waitForShell();
  delegate->statusClicked(Rect{640, 30, 0, 0}, 0);
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  ASSERT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(webView())); }));
  const std::string memory = "TembrixUI.shell.open('memory'), window.g = TembrixUI.shell.current(), g.newGame(), ";
  const std::string connect4 = "TembrixUI.shell.open('connect4'), window.g = TembrixUI.shell.current(), g.setMode('local'), ";
  const std::string reversi = "TembrixUI.shell.open('reversi'), window.g = TembrixUI.shell.current(), g.setMode('local'), ";
  const std::string memoryWon =
      "(() => { const cards = g.state().cards; for (let sym = 0; sym < cards.length / 2; sym++) "
      "cards.map((c, i) => c.sym === sym ? i : -1).filter((i) => i >= 0).forEach((i) => g.flip(i)); })(), ";
  const struct {
    const char* what;
    std::string setUp;  // ends with the state to compare with in window.before
    const char* key;
    const char* expect;
  } cases[] = {
      {"Space on the New game button", memory + "g.flip(0), document.querySelector('.gamebar .btn').focus(), "
                                                "window.before = g.state()", "space", "g.state() !== before"},
      {"Enter on a mode button", connect4 + "document.querySelector('[data-value=\"ai\"]').focus(), window.before = 0",
       "Return", "document.querySelector('[data-value=\"ai\"]').getAttribute('aria-pressed') === 'true'"},
      {"Enter on Memory's Play again", memory + memoryWon + "window.before = g.state()", "Return",
       "g.state() !== before && !document.querySelector('.game-memory .veil') && "
       "document.activeElement.classList.contains('mcard')"},
      {"Space on Connect Four's Play again", connect4 + "[0, 1, 0, 1, 0, 1, 0].forEach((c) => g.drop(c)), "
                                                        "window.before = g.state()", "space",
       "g.state() !== before && !document.querySelector('.game-connect4 .veil') && "
       "document.activeElement.classList.contains('c4col')"},
      {"Space on a focused Memory card turns it", memory + "document.querySelectorAll('.mcard')[5].focus(), "
                                                           "window.before = 0", "space", "g.state().cards[5].up"},
      {"an arrow moves Memory's focus", memory + "document.querySelectorAll('.mcard')[0].focus(), window.before = 0",
       "Right", "document.activeElement === document.querySelectorAll('.game-memory .mcard')[1]"},
      {"Enter on a focused column drops there", connect4 + "document.querySelectorAll('.c4col')[2].focus(), "
                                                           "window.before = 0", "Return", "g.state().board[37] === 1"},
      {"N in Connect Four", connect4 + "g.drop(4), document.activeElement.blur(), window.before = g.state()", "n",
       "g.state() !== before && g.state().moves === 0"},
      {"N in Memory", memory + "g.flip(3), document.activeElement.blur(), window.before = g.state()", "n",
       "g.state() !== before"},
      {"an arrow moves Reversi's focus", reversi + "document.querySelectorAll('.rvcell')[19].focus(), window.before = 0",
       "Down", "document.activeElement === document.querySelectorAll('.game-reversi .rvcell')[27]"},
      {"Enter on a focused Reversi cell places there", reversi + "document.querySelectorAll('.rvcell')[19].focus(), "
                                                              "window.before = 0", "Return",
       "g.state().board[19] === 1 && g.state().board[27] === 1"},
      {"N in Reversi", reversi + "g.place(19), document.activeElement.blur(), window.before = g.state()", "n",
       "g.state() !== before && g.state().moves === 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    page("(" + c.setUp + ", true)");
    // An end panel focuses its first button a moment after it shows.
    if (std::string(c.what).find("Play again") != std::string::npos) {
      ASSERT_TRUE(waitForPage(webView(), "document.activeElement && document.activeElement.closest('.veil [role=dialog]')"));
    }
    ASSERT_TRUE(g_spawn_command_line_sync((std::string("xdotool key ") + c.key).c_str(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(waitForPage(webView(), c.expect));
  }
}

// What the screen shows of the web view: the pixels the user sees.
using PixbufPtr = GObjectPtr<GdkPixbuf>;
PixbufPtr onScreen(GtkWidget* view) {
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view), 0, 0, &x, &y);
  return PixbufPtr(gdk_pixbuf_get_from_window(gtk_widget_get_window(gtk_widget_get_toplevel(view)), x, y,
                                              gtk_widget_get_allocated_width(view),
                                              gtk_widget_get_allocated_height(view)));
}

struct Rgb {
  int r, g, b;
};

Rgb hex(const char* text) {
  const unsigned value = std::stoul(text + 1, nullptr, 16);
  return {int(value >> 16), int((value >> 8) & 0xff), int(value & 0xff)};
}

// How the picture's pixels fall: how many near each colour, how many colours.
class Picture {
 public:
  explicit Picture(GdkPixbuf* pixels) : pixels_(pixels) {}
  int near(const char* colour, int tolerance = 6) const {
    const Rgb want = hex(colour);
    int count = 0;
    each([&](Rgb p) {
      if (std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance && std::abs(p.b - want.b) <= tolerance) {
        ++count;
      }
    });
    return count;
  }
  int colours() const {
    std::set<int> seen;
    each([&](Rgb p) { seen.insert(p.r << 16 | p.g << 8 | p.b); });
    return static_cast<int>(seen.size());
  }
  int size() const { return gdk_pixbuf_get_width(pixels_) * gdk_pixbuf_get_height(pixels_); }

 private:
  template <typename F>
  void each(F f) const {
    const int channels = gdk_pixbuf_get_n_channels(pixels_);
    const int stride = gdk_pixbuf_get_rowstride(pixels_);
    const guchar* data = gdk_pixbuf_get_pixels(pixels_);
    for (int y = 0; y < gdk_pixbuf_get_height(pixels_); ++y) {
      for (int x = 0; x < gdk_pixbuf_get_width(pixels_); ++x) {
        const guchar* p = data + y * stride + x * channels;
        f(Rgb{p[0], p[1], p[2]});
      }
    }
  }
  GdkPixbuf* pixels_;
};

// Each game in its own colours: the colour of its icon in the header, and
// the colour that covers most of its board, in light and in dark.
struct GameLook {
  const char* game;
  const char* own;
  const char* boardLight;
  const char* boardDark;
  int boardPixels;
};

constexpr GameLook kGames[] = {
    {"2048", "#ff7a59", "#dfe2ee", "#303447", 30000},      // the board around the cells
    {"snake", "#22b07d", "#eceef6", "#242736", 60000},     // the field's squares
    {"mines", "#e5484d", "#e5e4fd", "#2c2d4a", 80000},     // closed cells
    {"memory", "#b455e0", "#8755e8", "#9d6cf0", 40000},    // the middle of the cards' backs (accent to violet)
    {"connect4", "#14a3c7", "#3d46c9", "#2f3699", 50000},  // the blue board
    {"reversi", "#2f8f5b", "#2f8f5b", "#1f6a44", 50000},   // the green felt
};

// Software rendering draws the cards' 3D turn flat: the face turned away must
// be hidden by the page itself, or every symbol shows.
TEST_F(ShippedPage, MemoryCardsShowOneFaceAtATime) {
  waitForShell();
  delegate->statusClicked(Rect{640, 30, 0, 0}, 0);  // shown, so that the turn runs
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  page("(TembrixUI.shell.open('memory'), true)");
  const std::string face = "getComputedStyle(document.querySelector('.mcard .";
  EXPECT_EQ(page(face + "front')).visibility"), "hidden");
  EXPECT_EQ(page(face + "back')).visibility"), "visible");
  page("(document.querySelector('.mcard').click(), true)");
  EXPECT_TRUE(waitForPage(webView(), face + "front')).visibility === 'visible'"));
  EXPECT_EQ(page(face + "back')).visibility"), "hidden");
}

TEST_F(ShippedPage, DrawsEveryGameInLightAndDark) {
  waitForShell();
  const char* folder = g_getenv("TEMBRIX_SCREENSHOT_DIR");
  const std::filesystem::path out = folder ? folder : TEMBRIX_BUILD_DIR "/screenshots";
  std::filesystem::create_directories(out);
  delegate->statusClicked(Rect{640, 30, 0, 0}, 0);  // shown, so that it paints
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  // The first showing takes a moment to set up WebKit's drawing.
  ASSERT_TRUE(runUntil([&] { return coloursOnScreen(delegate->popover().window()) > 4; }));
  for (const char* theme : {"light", "dark"}) {
    const bool dark = std::string(theme) == "dark";
    page(std::string("(TembrixUI.store.setTheme('") + theme + "'), true)");
    for (const GameLook& look : kGames) {
      SCOPED_TRACE(std::string(look.game) + " in " + theme);
      page(std::string("(TembrixUI.shell.open('") + look.game + "'), true)");
      // The screen follows the page a frame or more later: wait until it shows
      // the game (or the time is up), then judge that picture.
      PixbufPtr pixels;
      auto looksRight = [&] {
        pixels = onScreen(GTK_WIDGET(webView()));
        const Picture picture(pixels.get());
        return picture.near(look.own, 8) > 150 &&
               picture.near(dark ? look.boardDark : look.boardLight) > look.boardPixels &&
               picture.near(dark ? "#111219" : "#f3f4fa", 2) > picture.size() / 8;
      };
      runUntil(looksRight, std::chrono::seconds(15));
      ASSERT_TRUE(pixels);
      const auto file = out / (std::string(look.game) + "-" + theme + ".png");
      gdk_pixbuf_save(pixels.get(), file.c_str(), "png", nullptr, nullptr);

      const Picture picture(pixels.get());
      EXPECT_GT(picture.colours(), 60) << "a blank or nearly blank picture: " << file;
      // The page's background is the theme's, and not the other one's.
      EXPECT_GT(picture.near(dark ? "#111219" : "#f3f4fa", 2), picture.size() / 8) << file;
      EXPECT_LT(picture.near(dark ? "#f3f4fa" : "#111219", 2), picture.size() / 100) << file;
      EXPECT_GT(picture.near(look.own, 8), 150) << "the game's icon: " << file;
      EXPECT_GT(picture.near(dark ? look.boardDark : look.boardLight), look.boardPixels) << "its board: " << file;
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
