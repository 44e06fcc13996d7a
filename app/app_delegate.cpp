#include "app/app_delegate.h"

#include <syslog.h>

#include "app/autostart.h"
#include "common/language.h"
#include "app/layer_surface.h"
#include "app/present_window.h"
#include "app/url_callback.h"
#include "game/best_record.h"
#include "game/uri_launcher.h"
#include "update/update_decision.h"
#include "update/update_notice.h"
#include "update/update_settings.h"

namespace tembrix {
namespace {

constexpr Size kWindowSize{560, 780};
constexpr Size kWindowMinimum{460, 560};

constexpr const char* kWindowModeOn = "window.__setWindowMode && window.__setWindowMode(true)";
constexpr const char* kWindowModeOff = "window.__setWindowMode && window.__setWindowMode(false)";
// Read by the page when it hears that it is in the window: whether its
// "attach" can take it back to the popup (not while the window is the app).
constexpr const char* kCanAttach = "window.__canAttach = true";
constexpr const char* kCannotAttach = "window.__canAttach = false";
constexpr const char* kLaunchAtLoginConfigured = "launchAtLoginConfigured";
// The start's update check runs once the page has loaded, or after this long
// if it has not: the modules it loads on the main thread (TLS, proxy) would
// otherwise hold up the tray host's questions and the page's load while
// WebKit loads on its thread.
constexpr std::chrono::seconds kStartCheckLatest{10};

}  // namespace

AppDelegate::AppDelegate(GtkApplication* application, DefaultsStore& defaults, GamePageSource& pages,
                         bool startedAtLogin)
    : application_(application),
      defaults_(defaults),
      pages_(pages),
      menuPopup_([this](MenuAction action) { menuAction(action); }),
      startedAtLogin_(startedAtLogin) {}

AppDelegate::~AppDelegate() {
  alive_.end();
  guestNotifier_.reset();
  renderWarmUp_.finish();
  dropGameWindow();
  if (popover_) popover_->setContent(nullptr);
}

Popup& AppDelegate::popover() {
  if (!popover_) {
    popover_ = std::make_unique<Popup>(scaledSize(kPopupSize, scaling().windowScale));
    popover_->onShown = [this] { popoverDidShow(); };
  }
  return *popover_;
}

void AppDelegate::applicationDidFinishLaunching() {
  mode_ = std::make_unique<ShellModeDriver>(startedAtLogin_, [this](ShellMode mode) { modeChanged(mode); });
  if (application_) {
    guestNotifier_ = std::make_unique<GuestNotifier>(
        G_APPLICATION(application_),
        [this](const std::string& game, const std::string& token) { showLanGame(game, token); });
  }
  GObjectPtr<GDBusConnection> bus;
  if (GApplication* app = G_APPLICATION(application_)) bus = retain(g_application_get_dbus_connection(app));
  if (!bus) bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  TrayIcon::Callbacks clicks;
  clicks.activate = [this](std::optional<Rect> icon, guint32 time) { statusClicked(icon, time); };
  clicks.contextMenu = [this](std::optional<Point> at, guint32 time) { statusContextMenu(at, time); };
  clicks.activationToken = [this](const std::string& token) { clickToken_ = token; };
  clicks.hostsChanged = [this](const TrayHosts& hosts) { mode_->hostsChanged(hosts); };
  statusItem_ = std::make_unique<TrayIcon>(
      bus.get(), [this] { return statusMenuEntries(); },
      [this](MenuAction action) { menuAction(action); }, std::move(clicks));

  // Armed before the page can load: while it runs, the start's check is to come.
  startCheckTimer_.reset(addTimeoutSeconds(kStartCheckLatest, [this] {
    startCheckTimer_.forget();
    checkForUpdates(false);
    return G_SOURCE_REMOVE;
  }));
  pages_.whenReady([this, alive = alive_.watch()] {
    if (alive) page();
  });

  // What is known already; the rest comes as the session answers. The login
  // item is registered once a tray shows the icon (modeChanged).
  mode_->hostsChanged(statusItem_->hosts());
}

GamePage& AppDelegate::page() {
  if (!game_) buildGame();
  return *game_;
}

void AppDelegate::buildGame() {
  game_ = pages_.make(pageHost_);
  game_->setZoom(scaling().zoom);
  game_->loadViewIfNeeded();
  // The popup and the window give the game its size: a minimum of the view's
  // own would keep the popup from fitting a short screen and the window from
  // its smaller minimum.
  gtk_widget_set_size_request(game_->widget(), -1, -1);
  game_->onPageLoaded = [this, alive = alive_.watch()] {
    if (!alive) return;
    if (!gameWindow_ && !popover().isShown()) renderWarmUp_.start(game_->widget(), GTK_CONTAINER(popover().window()));
    place(ViewEvent::PageLoaded);
    if (pendingCallbackUrl_) handOverCallbackUrl(*std::exchange(pendingCallbackUrl_, std::nullopt), {});
    checkForUpdatesOfThisStart();
  };
  popover().setContent(game_->widget());
  game_->onClose = [this, alive = alive_.watch()] {
    if (alive) place(ViewEvent::Hide);
  };
  game_->onDetach = [this, alive = alive_.watch()] {
    if (alive) place(ViewEvent::Detach);
  };
  game_->onAttach = [this, alive = alive_.watch()] {
    if (alive) place(ViewEvent::Attach);
  };
  game_->onGuestArrived = [this, alive = alive_.watch()](const GuestNotice& notice) {
    if (alive && guestNotifier_) guestNotifier_->notify(notice);
  };
  // A page loaded anew in the window is told where it is again.
  game_->onReloadedAfterCrash = [this, alive = alive_.watch()] {
    if (alive) place(ViewEvent::CrashReload);
  };
}

void AppDelegate::registerLoginItemOnFirstRun() {
  // Settings that cannot be read say nothing of a first start: the user may
  // have turned opening at login off long ago.
  if (defaults_.unreadable() || defaults_.boolForKey(kLaunchAtLoginConfigured)) return;
  setLaunchAtLogin(true);
  defaults_.setBool(kLaunchAtLoginConfigured, true);
}

void AppDelegate::modeChanged(ShellMode mode) {
  switch (mode) {
    case ShellMode::Deciding:
      return;
    case ShellMode::Tray:
      // A start into the tray shows no window: end the launcher's startup
      // sequence (its busy cursor) here.
      gdk_notify_startup_complete();
      registerLoginItemOnFirstRun();
      place(ViewEvent::TrayCame);
      break;
    case ShellMode::Windowed:
      place(ViewEvent::TrayGone);
      break;
    case ShellMode::Quit:
      syslog(LOG_USER | LOG_NOTICE, "%s", "Tembrix: no system tray within 15 seconds of login; not starting");
      quit();
      return;
  }
  if (presentWhenDecided_) presentGame(0, *std::exchange(presentWhenDecided_, std::nullopt));
}

void AppDelegate::tellPage(PageNote note) {
  switch (note) {
    case PageNote::Nothing:
      break;
    case PageNote::InWindow:
    case PageNote::InWindowAsTheApp:
      page().evaluate(note == PageNote::InWindowAsTheApp ? kCannotAttach : kCanAttach);
      page().evaluate(kWindowModeOn);
      break;
    case PageNote::InPopup:
      page().evaluate(kWindowModeOff);
      break;
  }
}

PopupFacts AppDelegate::popupFacts() const {
  // No popup yet: nothing shows, and it is made when the view needs it.
  if (!popover_) return {};
  return {popover_->isShown(), popover_->justClosedByFocusLoss(), popover_->onLayerShell()};
}

void AppDelegate::place(ViewEvent event, std::optional<Rect> icon, guint32 time, const std::string& activationToken) {
  const ViewDecision decision = placement_.handle(event, popupFacts());
  if (decision.move == ViewMove::Defer) {
    presentWhenDecided_ = activationToken;
    mode_->userAskedForGame();
    return;
  }
  if (decision.move == ViewMove::Quit) {
    quit();
    return;
  }
  if (decision.move != ViewMove::Stay) {
    renderWarmUp_.finish();
    page();  // built now when this came before the game was ready
  }
  switch (decision.move) {
    case ViewMove::Stay:
    case ViewMove::Defer:
    case ViewMove::Quit:
      break;
    case ViewMove::ShowPopup: popover().showAt(icon, time, activationToken); break;
    case ViewMove::RaisePopup: presentWindow(popover().window(), time, activationToken); break;
    case ViewMove::HidePopup: popover().close(); break;
    case ViewMove::RaiseWindow:
      if (gameWindow_) presentWindow(gameWindow(), time, activationToken);
      break;
    case ViewMove::ToWindow: moveToWindow(decision.handOverAfterFrame); break;
    case ViewMove::ToPopup: moveToPopup(false, false); break;
    case ViewMove::ToShownPopup: moveToPopup(true, decision.handOverAfterFrame); break;
  }
  if (decision.focusPage) page().focus();
  tellPage(decision.note);
}

void AppDelegate::startedAgain(const StartArguments& start, const std::string& activationToken) {
  if (!start.urls.empty()) {
    openURLs(start.urls, activationToken);
  } else if (!start.atLogin) {
    presentGame(0, activationToken);
  }
}

void AppDelegate::showLanGame(const std::string& game, const std::string& activationToken) {
  page().evaluate(showGameScript(game));
  presentGame(0, activationToken);
}

void AppDelegate::presentGame(guint32 time, const std::string& activationToken) {
  renderWarmUp_.finish();
  place(ViewEvent::Show, std::nullopt, time, activationToken);
}

void AppDelegate::openGame() { presentGame(0, std::exchange(clickToken_, {})); }

void AppDelegate::statusClicked(std::optional<Rect> icon, guint32 time) {
  renderWarmUp_.finish();
  page();  // built now when the click came before the game was ready
  place(ViewEvent::IconClicked, icon, time, std::exchange(clickToken_, {}));
}

void AppDelegate::statusContextMenu(std::optional<Point> at, guint32) {
  int x = 0;
  int y = 0;
  if (at) {
    x = at->x;
    y = at->y;
  } else if (GdkDisplay* display = gdk_display_get_default()) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
      gdk_device_get_position(pointer, nullptr, &x, &y);
    }
  }
  menuPopup_.popupAt(statusMenuEntries(), x, y);
}

std::vector<MenuEntry> AppDelegate::statusMenuEntries() const {
  return buildStatusMenu(TEMBRIX_VERSION, updateVersion_, launchAtLoginEnabled());
}

void AppDelegate::menuAction(MenuAction action) {
  switch (action) {
    case MenuAction::None: break;
    case MenuAction::OpenGame: openGame(); break;
    case MenuAction::OpenUpdate: openUpdate(); break;
    case MenuAction::ManualUpdateCheck: manualUpdateCheck(); break;
    case MenuAction::ToggleLaunchAtLogin: toggleLaunchAtLogin(); break;
    case MenuAction::ResetScores: resetScores(); break;
    case MenuAction::Quit: quit(); break;
  }
}

void AppDelegate::moveToWindow(bool closeLater) {
  // A layer-shell popup keeps the keyboard until the window has shown, so
  // that the compositor hands it on to the window.
  if (!closeLater) popover().close();
  popover().setContent(nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gameWindow_ = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref_sink(window)));
  gtk_window_set_title(GTK_WINDOW(window), "Tembrix");
  gtk_window_set_role(GTK_WINDOW(window), "tembrix-game");
  const Size size = scaledSize(kWindowSize, scaling().windowScale);
  gtk_window_set_default_size(GTK_WINDOW(window), size.width, size.height);
  setWindowMinimum(GTK_WINDOW(window));
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  windowClosed_ = connectSignal(window, "delete-event", G_CALLBACK(+[](GtkWidget* closing, GdkEvent*, gpointer self) {
                                  static_cast<AppDelegate*>(self)->windowWillClose(closing);
                                  return FALSE;
                                }),
                                this);
  gtk_container_add(GTK_CONTAINER(window), page().widget());
  gtk_widget_show(page().widget());
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  presentWindow(GTK_WINDOW(window), 0);
  if (closeLater) {
    afterNextFrame(window, [this, alive = alive_.watch()] {
      if (alive && gameWindow_) popover().close();
    });
    refocusWhenActive(GTK_WINDOW(window));
  }
}

void AppDelegate::setWindowMinimum(GtkWindow* window) {
  const Size least = scaledSize(kWindowMinimum, scaling().windowScale);
  GdkGeometry minimum{};
  minimum.min_width = least.width;
  minimum.min_height = least.height;
  gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
}

const DisplayScaling& AppDelegate::scaling() {
  if (!scaleWatch_) {
    scaleWatch_ = std::make_unique<DisplayScaleWatch>(
        [this](const DisplayScaling& was, const DisplayScaling& now) { scalingChanged(was, now); });
  }
  return scaleWatch_->scaling();
}

void AppDelegate::scalingChanged(const DisplayScaling& was, const DisplayScaling& now) {
  if (popover_) popover_->setPreferredSize(scaledSize(kPopupSize, now.windowScale));
  if (game_) game_->setZoom(now.zoom);
  if (GtkWindow* window = gameWindow()) {
    setWindowMinimum(window);
    // The window keeps the size the user gave it, in the desktop's pixels.
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    const Size size = scaledSize({width, height}, now.windowScale / was.windowScale);
    gtk_window_resize(window, size.width, size.height);
  }
}

void AppDelegate::refocusWhenActive(GtkWindow* window) {
  // The keyboard arrives after the page was focused: focus it anew then, or
  // the page sees no keys until it is clicked.
  refocus_ = connectSignal(window, "notify::is-active", G_CALLBACK(&AppDelegate::refocusOnceActive), this);
}

void AppDelegate::refocusOnceActive(GtkWindow* window, GParamSpec*, gpointer self) {
  if (!gtk_window_is_active(window)) return;
  auto* delegate = static_cast<AppDelegate*>(self);
  // Only this handler goes: the window's others (its delete-event) stay.
  delegate->refocus_.disconnect();
  if (gtk_widget_get_toplevel(delegate->page().widget()) != GTK_WIDGET(window)) return;
  gtk_window_set_focus(window, nullptr);
  delegate->page().focus();
}

void AppDelegate::forgetGameWindow() {
  windowClosed_.disconnect();
  refocus_.disconnect();
}

void AppDelegate::dropGameWindow() {
  if (!gameWindow_) return;
  GtkWidget* window = gameWindow_.get();
  forgetGameWindow();
  gtk_widget_hide(window);
  if (gtk_bin_get_child(GTK_BIN(window)) == page().widget()) {
    gtk_container_remove(GTK_CONTAINER(window), page().widget());
  }
  gtk_widget_destroy(window);
  gameWindow_.reset();
}

void AppDelegate::moveToPopup(bool show, bool dropWindowAfterFrame) {
  // The other way round for a layer-shell popup: it takes the keyboard first,
  // and the window goes once the popup has shown.
  show = show && statusItem_;
  const bool dropLater = show && dropWindowAfterFrame && gameWindow_;
  std::shared_ptr<GtkWidget> leaving;
  if (dropLater) {
    forgetGameWindow();
    GtkWidget* window = gameWindow_.release();
    gtk_container_remove(GTK_CONTAINER(window), page().widget());
    leaving.reset(window, [](GtkWidget* gone) {
      gtk_widget_destroy(gone);
      g_object_unref(gone);
    });
  } else {
    dropGameWindow();
  }
  if (popover().content() != page().widget()) popover().setContent(page().widget());
  if (show) popover().showAt(std::nullopt, 0);
  if (leaving) afterNextFrame(GTK_WIDGET(popover().window()), [leaving] {});
}

void AppDelegate::windowWillClose(GtkWidget* window) {
  if (!gameWindow_ || window != gameWindow_.get()) return;
  forgetGameWindow();
  gtk_container_remove(GTK_CONTAINER(window), page().widget());
  gameWindow_.reset();  // GTK destroys the window itself after this handler
  popover().setContent(page().widget());
  place(ViewEvent::WindowClosed);
}

void AppDelegate::popoverDidShow() { page().focus(); }

void AppDelegate::openURLs(const std::vector<std::string>& urls, const std::string& activationToken) {
  auto url = chooseCallbackUrl(urls);
  if (!url) return;
  if (!page().pageLoaded()) {
    pendingCallbackUrl_ = std::move(*url);  // the latest one wins
    return;
  }
  handOverCallbackUrl(*url, activationToken);
}

void AppDelegate::handOverCallbackUrl(const std::string& url, const std::string& activationToken) {
  renderWarmUp_.finish();
  page().evaluate(authCallbackScript(url));
  place(ViewEvent::Show, std::nullopt, 0, activationToken);
}

void AppDelegate::checkForUpdatesOfThisStart() {
  if (!startCheckTimer_) return;  // checked already
  startCheckTimer_.reset();
  checkForUpdates(false);
}

void AppDelegate::checkForUpdates(bool manual) {
  const UpdateSettings settings = updateSettings();
  if (!updateFetcher_) updateFetcher_ = std::make_unique<FeedFetcher>(settings.feedAddress, settings.caFile);
  updateFetcher_->fetch([this, alive = alive_.watch(), manual,
                         page = settings.downloadPage](std::optional<FeedAnswer> answer) {
    if (!alive) return;
    const UpdateOutcome outcome = decideUpdate(manual, readFeed(answer, page), currentVersion());
    if (outcome.found) {
      updateVersion_ = outcome.found->version;
      updateURL_ = outcome.found->url;
    }
    if (outcome.notice) notify(outcome.notice->title, outcome.notice->text, outcome.notice->offerDownload);
  });
}

void AppDelegate::notify(const std::string& title, const std::string& text, bool offerDownload) {
  // Download is offered only while an address is known, and opens the one known when chosen.
  updateNotice_.show(title, text, offerDownload && updateURL_, [this, alive = alive_.watch()](bool download) {
    if (alive && download && updateURL_) openWithDefaultHandler(*updateURL_);
  });
}

void AppDelegate::manualUpdateCheck() { checkForUpdates(true); }

void AppDelegate::openUpdate() {
  if (updateURL_) openWithDefaultHandler(*updateURL_);
}

void AppDelegate::setLaunchAtLogin(bool on) { tembrix::setLaunchAtLogin(on); }

void AppDelegate::toggleLaunchAtLogin() { setLaunchAtLogin(!launchAtLoginEnabled()); }

void AppDelegate::resetScores() {
  defaults_.remove(bestKey);
  page().resetRecord();
  // The theme went with the record: the app follows the desktop again.
  appearance_.apply(Appearance::System);
}

void AppDelegate::quit() { g_application_quit(G_APPLICATION(application_)); }

}  // namespace tembrix
