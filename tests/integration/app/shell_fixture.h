// A running shell inside the test process: the real AppDelegate with its tray
// item, popup and game view on the fixture page, under the test session's
// display and session bus.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "game/defaults_store.h"
#include "game/game_view.h"
#include "tests/support/main_loop.h"
#include "tests/support/page_probe.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tray_host.h"

struct _XDisplay;  // Xlib's Display

namespace tembrix::test {

class ShellFixture : public testing::Test {
 protected:
  // Starts the shell; `record` is stored as the best-scores record first.
  void startShell(std::optional<std::string> record = std::nullopt, const char* page = "page",
                  bool waitForLoad = true);
  // Starts the shell on `store` as it is (no first start marked done).
  void launch(std::unique_ptr<DefaultsStore> store, const char* page = "page", bool waitForLoad = true);
  void TearDown() override;

  WebKitWebView* webView() { return WEBKIT_WEB_VIEW(delegate->game().widget()); }
  nlohmann::json page(const std::string& expression) { return evaluateInPage(webView(), expression); }
  void post(const std::string& name, const std::string& bodyExpression);
  bool popupVisible() { return delegate->popover().isShown(); }
  // What the settings file holds under `key` once the app's writes are done.
  std::optional<std::string> storedOnDisk(std::string_view key);
  void waitForPageReady();

  TempDir dir;
  bool firstStart = false;      // leave the first-start login item to the shell
  bool startedAtLogin = false;  // start as the login item does
  std::unique_ptr<DefaultsStore> store;
  // The game view built in this process, at once.
  ImmediateGamePages pages{[](GamePageHost& host) { return std::make_shared<GameView>(host); }};
  GtkApplication* application = nullptr;
  std::unique_ptr<AppDelegate> delegate;
};

// Makes a test program the session's default handler of web and mail links
// (and plain text files); it appends each address it gets, one a line, to the
// file returned.
std::filesystem::path installLinkHandler(const std::filesystem::path& folder);

// The id of the X window that GTK shows for a toplevel.
unsigned long xid(GtkWindow* window);
// The window manager's idea of which window is active (0 when none).
unsigned long activeWindow();
// How many different colours the screen shows in a window (a window that
// stopped painting shows one or two).
int coloursOnScreen(GtkWindow* window);
// A panel along the bottom of the screen that reserves its strip (a strut),
// as desktop panels do; the window manager shrinks the work area by it.
class BottomPanel {
 public:
  explicit BottomPanel(int height);
  ~BottomPanel();
  BottomPanel(const BottomPanel&) = delete;
  BottomPanel& operator=(const BottomPanel&) = delete;

 private:
  GtkWidget* window_;
};

// Asks the window manager to close a window, as its close button would.
void requestClose(GtkWindow* window);
// Where the X server has the window, in screen pixels (empty when unmapped).
Rect frameOnScreen(GtkWindow* window);
// The startup-notification messages sent on the display (remove: ID="..."
// when a window that carries a launch's id has appeared), heard on a
// connection of its own.
class StartupMessages {
 public:
  StartupMessages();
  ~StartupMessages();
  StartupMessages(const StartupMessages&) = delete;
  StartupMessages& operator=(const StartupMessages&) = delete;
  // Every complete message so far, in order.
  const std::vector<std::string>& read();

 private:
  ::_XDisplay* display_;
  unsigned long begin_;
  unsigned long more_;
  std::map<unsigned long, std::string> partial_;
  std::vector<std::string> messages_;
};

}  // namespace tembrix::test
