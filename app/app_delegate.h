// The application shell: the tray icon, the popup and the detached window
// that hold the one game view, the status menu and its actions. With no tray
// in the session, the detached window is the app.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/guest_notifier.h"
#include "app/popup.h"
#include "app/render_warm_up.h"
#include "app/shell_mode_driver.h"
#include "app/start_arguments.h"
#include "app/view_placement.h"
#include "app/tray/menu_popup.h"
#include "app/display_scale_watch.h"
#include "app/tray/tray_icon.h"
#include "common/glib_callbacks.h"
#include "common/lifetime_token.h"
#include "game/appearance.h"
#include "game/defaults_store.h"
#include "game/game_page.h"
#include "game/settings_page_host.h"
#include "update/feed_fetcher.h"
#include "update/update_notice.h"

namespace tembrix {

class AppDelegate {
 public:
  // `pages` builds the game page once it is ready; `startedAtLogin`: started
  // by the login item, which waits for a panel.
  AppDelegate(GtkApplication* application, DefaultsStore& defaults, GamePageSource& pages,
              bool startedAtLogin = false);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // Runs once the application has started: the tray icon first, then the
  // game page as soon as its source is ready.
  void applicationDidFinishLaunching();

  // URLs handed to the app (its own start or a second start).
  void openURLs(const std::vector<std::string>& urls, const std::string& activationToken = {});
  // A further start of the program while this one runs, with its activation
  // token (or startup id) when the launcher gave one.
  void startedAgain(const StartArguments& start, const std::string& activationToken);
  // The notification of a LAN guest was chosen: the game shows where it
  // lives (as for a further start), on that game.
  void showLanGame(const std::string& game, const std::string& activationToken);

  // Tray icon clicks, the icon in GDK coordinates.
  void statusClicked(std::optional<Rect> icon, guint32 time);
  void statusContextMenu(std::optional<Point> at, guint32 time);

  // Status menu actions.
  void openGame();
  void manualUpdateCheck();
  void openUpdate();
  void toggleLaunchAtLogin();
  void resetScores();
  void quit();

  // For tests and the shell's own parts.
  GamePage& game() { return page(); }
  // The popup, made on first use: making a window loads GTK's theme, which
  // need not hold up the tray icon at start.
  Popup& popover();
  GtkWindow* gameWindow() const { return gameWindow_ ? GTK_WINDOW(gameWindow_.get()) : nullptr; }
  TrayIcon* statusItem() const { return statusItem_.get(); }
  ShellMode mode() const { return mode_ ? mode_->mode() : ShellMode::Deciding; }
  const std::optional<std::string>& updateVersion() const { return updateVersion_; }
  std::vector<MenuEntry> statusMenuEntries() const;
  // Focuses the page anew once the window becomes active, where the keyboard
  // reaches a new window only after the page was focused (a layer-shell popup
  // hands it on late).
  void refocusWhenActive(GtkWindow* window);
  // The update notice on screen, or null.
  GtkWidget* updateNoticeShown() const { return updateNotice_.shown(); }

 private:
  // The game page, built first when it is not yet.
  GamePage& page();
  void buildGame();
  // Feeds the event to the placement machine and carries out its decision.
  void place(ViewEvent event, std::optional<Rect> icon = std::nullopt, guint32 time = 0,
             const std::string& activationToken = {});
  PopupFacts popupFacts() const;
  void moveToWindow(bool closeLater);
  void moveToPopup(bool show, bool dropWindowAfterFrame);
  void tellPage(PageNote note);
  void windowWillClose(GtkWidget* window);
  void popoverDidShow();
  void checkForUpdates(bool manual);
  void checkForUpdatesOfThisStart();
  void notify(const std::string& title, const std::string& text, bool offerDownload);
  void setLaunchAtLogin(bool on);
  void registerLoginItemOnFirstRun();
  void menuAction(MenuAction action);
  void presentGame(guint32 time, const std::string& activationToken);
  void modeChanged(ShellMode mode);
  // Disconnects what the shell listens to on the game window.
  void forgetGameWindow();
  void dropGameWindow();
  static void refocusOnceActive(GtkWindow* window, GParamSpec*, gpointer self);
  void handOverCallbackUrl(const std::string& url, const std::string& activationToken);
  // The scaling of the desktop's pixels, read on first use and followed after.
  const DisplayScaling& scaling();
  void scalingChanged(const DisplayScaling& was, const DisplayScaling& now);
  void setWindowMinimum(GtkWindow* window);

  // Fields in the order the shell builds them.
  std::unique_ptr<TrayIcon> statusItem_;
  std::unique_ptr<Popup> popover_;
  std::shared_ptr<GamePage> game_;
  GObjectPtr<GtkWidget> gameWindow_;
  SignalConnection windowClosed_;
  // Focuses the page anew once the window it went to is active.
  SignalConnection refocus_;
  std::optional<std::string> updateURL_;
  std::optional<std::string> updateVersion_;

  // Platform pieces the fields above rely on.
  GtkApplication* application_;
  DefaultsStore& defaults_;
  GamePageSource& pages_;
  AppearanceSetter appearance_;
  // What the game page reaches of the two above.
  SettingsPageHost pageHost_{defaults_, appearance_};
  MenuPopup menuPopup_;
  std::unique_ptr<FeedFetcher> updateFetcher_;
  // The update notice on screen, if any: one at a time.
  UpdateNotice updateNotice_;
  // The start's update check still to come, at the latest when this fires.
  SourceId startCheckTimer_;
  // Tray or window: decided from the session's trays.
  bool startedAtLogin_;
  std::unique_ptr<ShellModeDriver> mode_;
  // Where the game view sits, and what each event does to it.
  ViewPlacementMachine placement_;
  // A second start that came before the mode was decided, shown once it is.
  std::optional<std::string> presentWhenDecided_;
  // The tray host's activation token for the window its next click shows.
  std::string clickToken_;
  // Draws the page once off screen after it first loads, so that the first
  // click shows it at once; ended by anything that shows or moves the view.
  RenderWarmUp renderWarmUp_;
  // A sign-in URL that came before the page had loaded, handed over once it has.
  std::optional<std::string> pendingCallbackUrl_;
  // Tells the player of a LAN guest the page reports.
  std::unique_ptr<GuestNotifier> guestNotifier_;
  // Held weakly by the callbacks handed to the game, the page source, the
  // update check and the notice, which may outlive this.
  LifetimeToken alive_;
  // Follows the desktop's font DPI; last, so that it goes first.
  std::unique_ptr<DisplayScaleWatch> scaleWatch_;
};

}  // namespace tembrix
