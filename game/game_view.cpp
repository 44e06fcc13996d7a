#include "game/game_view.h"

#include <gtk/gtk.h>

#include "common/language.h"
#include "game/best_record.h"
#include "game/card_sink.h"
#include "game/developer_tools.h"
#include "game/game_web_view.h"
#include "game/gesture_release.h"
#include "game/hidden_page_memory.h"
#include "game/resource_location.h"
#include "game/uri_launcher.h"
#include "game/web_engine.h"
#include "game/web_sandbox.h"
#include "lan/page_bridge.h"

namespace tembrix {
namespace {

BridgeBody bodyOf(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_string(value)) return std::nullopt;
  GCharPtr text(jsc_value_to_string(value));
  return std::string(text.get());
}

// The view's own background: none under the page (what shows through before
// the page paints is the window's), or WebKit's opaque white. A web process
// that starts with a transparent view never paints the page's own layer in
// WebKitGTK 2.52 and later when the view is shown while the page loads (only
// layers of their own, such as animated tiles, show), so every web process
// starts opaque and the page is made transparent once it has committed.
void setTransparent(WebKitWebView* view, bool transparent) {
  const GdkRGBA colour = transparent ? GdkRGBA{0, 0, 0, 0} : GdkRGBA{1, 1, 1, 1};
  webkit_web_view_set_background_color(view, &colour);
}

UserScriptPtr bestUserScript(std::string_view record) {
  const std::string source = bestScript(record);
  return UserScriptPtr(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                              nullptr));
}

// Empties the page's storage before any of its own scripts runs. WebKit's
// data manager clears the stored copy, but a web process that was loading the
// page while it did can still hand the page the old values.
UserScriptPtr storageClearScript() {
  return UserScriptPtr(webkit_user_script_new("try { localStorage.clear(); } catch (e) {}",
                                              WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
}

}  // namespace

GameView::GameView(GamePageHost& host)
    : host_(host),
      lan_(std::make_unique<LAN>()),
      lanFeed_(std::make_shared<LanPageFeed>(
          *lan_, [this](const std::string& script, std::function<void()> done) { evaluate(script, std::move(done)); })) {}

GameView::~GameView() {
  // Before the view and its content manager are let go (WebKit may keep them).
  bindings_.clear();
  loadChanged_.disconnect();
  webProcessTerminated_.disconnect();
}

// One web context for the process, with a persistent data manager so that the
// page's localStorage outlives the run.
WebKitWebContext* GameView::sharedContext() {
  static WebKitWebContext* context = [] {
    const std::string data = std::string(g_get_user_data_dir()) + "/tembrix";
    const std::string cache = std::string(g_get_user_cache_dir()) + "/tembrix";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* made = newGameWebContext(manager);
    g_object_unref(manager);
    if (auto modules = findWebProcessModuleFolder()) {
      webkit_web_context_set_web_extensions_directory(made, modules->c_str());
      webkit_web_context_add_path_to_sandbox(made, modules->c_str(), TRUE);
    }
    confineWebProcesses(made, findGamePageFolder());
    return made;
  }();
  return context;
}

void GameView::loadViewIfNeeded() {
  if (webView_) return;

  contentManager_ = adopt(webkit_user_content_manager_new());
  for (std::string_view name : bridgeHandlerNames) {
    auto binding = std::make_unique<HandlerBinding>(HandlerBinding{this, std::string(name), {}});
    const std::string signal = "script-message-received::" + binding->name;
    binding->received = connectSignal(contentManager_.get(), signal.c_str(),
                                      G_CALLBACK(&GameView::onScriptMessage), binding.get());
    webkit_user_content_manager_register_script_message_handler(contentManager_.get(),
                                                                binding->name.c_str());
    bindings_.push_back(std::move(binding));
  }

  injectRecord(host_.record().value_or(std::string(emptyRecord)));

  auto* view = static_cast<WebKitWebView*>(g_object_new(
      TEMBRIX_TYPE_GAME_WEB_VIEW, "web-context", sharedContext(), "user-content-manager",
      contentManager_.get(), nullptr));
  // Owned here, not by whichever container holds it at the moment.
  webView_ = GObjectPtr<WebKitWebView>(static_cast<WebKitWebView*>(g_object_ref_sink(view)));

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, developerToolsWanted());
  applyGameViewSettings(settings);
  if (zoom_ != 1.0) webkit_web_view_set_zoom_level(view, zoom_);
  gtk_widget_set_size_request(GTK_WIDGET(view), 460, 760);
  loadChanged_ = connectSignal(view, "load-changed", G_CALLBACK(&GameView::onLoadChanged), this);
  webProcessTerminated_ =
      connectSignal(view, "web-process-terminated", G_CALLBACK(&GameView::onWebProcessTerminated), this);
  crashNotice_ = std::make_unique<CrashNotice>(GTK_WIDGET(view));
  hiddenPageMemory_ = std::make_unique<HiddenPageMemory>(view);
  enableGestureCheckOnFirstShow(view);

  std::string pageUri;
  if (auto folder = findGamePageFolder()) {
    pageUri = GCharPtr(g_filename_to_uri((*folder / "game.html").c_str(), nullptr, nullptr)).get();
  } else {
    g_warning("game.html was not found (set TEMBRIX_RESOURCE_DIR to the folder that holds it)");
  }
  pageLock_ = std::make_unique<PageLock>(view, pageUri, &openWithDefaultHandler);
  if (!pageUri.empty()) webkit_web_view_load_uri(view, pageUri.c_str());
}

// The record as the page stored it, and the theme it carries, for the next load.
void GameView::injectRecord(std::string_view record) {
  if (auto themeCall = themeCallForRecord(record)) applyTheme(*themeCall);
  installScripts(record);
}

// What the page is given at its next load: the record, and the release of
// WebKit's per-input entries (see gesture_release.h).
void GameView::installScripts(std::string_view record) {
  webkit_user_content_manager_remove_all_scripts(contentManager_.get());
  webkit_user_content_manager_add_script(contentManager_.get(), bestUserScript(record).get());
  webkit_user_content_manager_add_script(contentManager_.get(), gestureReleaseScript().get());
  if (storageReset_ != StorageReset::None) webkit_user_content_manager_add_script(contentManager_.get(), storageClearScript().get());
}

void GameView::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                      gpointer self) {
  auto* game = static_cast<GameView*>(self);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // ended on purpose
  game->pageLoaded_ = false;
  if (game->crashReloads_.allowReload()) {
    g_warning("the game page's web process ended (%s); loading the page again",
              reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "crashed");
    game->reloadAfterCrash();
    return;
  }
  g_warning("the game page's web process keeps ending; the page is not loaded again");
  game->lan_->leave();  // no page is left to play
  game->crashNotice_->show(L("Oyunlar art arda birkaç kez beklenmedik biçimde kapandı. Tembrix'ten çıkıp yeniden açın.",
                             "The games stopped unexpectedly several times in a row. Quit Tembrix and open it again."));
}

// The page comes back where it was (popup or window) with the record it stored
// last, so that no score it sent is lost with the process.
void GameView::reloadAfterCrash() {
  if (pageLock_->gamePageUri().empty()) return;
  injectRecord(host_.record().value_or(std::string(emptyRecord)));
  setTransparent(webView_.get(), false);  // for the new web process, until the page commits
  reloadingAfterCrash_ = true;
  webkit_web_view_load_uri(webView_.get(), pageLock_->gamePageUri().c_str());
}

void GameView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* game = static_cast<GameView*>(self);
  if (event == WEBKIT_LOAD_STARTED) {
    game->pageLoaded_ = false;
    // The new page starts idle, and so does the LAN: nobody may still reach
    // a listener that the page no longer knows of.
    game->lanFeed_->newPage();
  }
  if (event == WEBKIT_LOAD_COMMITTED) {
    setTransparent(game->webView_.get(), true);
    // The page loaded after a reset has started on empty storage; later loads
    // keep what the player has scored since.
    if (game->storageReset_ == StorageReset::Reloading) {
      game->storageReset_ = StorageReset::None;
      game->installScripts(emptyRecord);
    }
  }
  if (event != WEBKIT_LOAD_FINISHED) return;
  game->pageLoaded_ = true;
  if (game->onPageLoaded) game->onPageLoaded();
  if (std::exchange(game->reloadingAfterCrash_, false) && game->onReloadedAfterCrash) {
    game->onReloadedAfterCrash();
  }
}

void GameView::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer data) {
  auto* binding = static_cast<HandlerBinding*>(data);
  // The messages' powers belong to the game page, never to a page shown in its place.
  if (!binding->view->pageLock_ || !binding->view->pageLock_->showsGamePage()) return;
  dispatchBridgeMessage(binding->name, bodyOf(result), *binding->view);
}

void GameView::setZoom(double level) {
  zoom_ = level;
  if (webView_) webkit_web_view_set_zoom_level(webView_.get(), zoom_);
}

void GameView::focus() {
  if (!webView_) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget());
  if (!gtk_widget_is_toplevel(toplevel)) return;
  gtk_window_set_focus(GTK_WINDOW(toplevel), widget());
  gtk_widget_grab_focus(widget());
}

void GameView::evaluate(const std::string& script) {
  if (!webView_) return;
  webkit_web_view_evaluate_javascript(webView_.get(), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GameView::evaluate(const std::string& script, std::function<void()> done) {
  if (!webView_) {
    done();
    return;
  }
  webkit_web_view_evaluate_javascript(
      webView_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
          g_object_unref(value);
        }
        GErrorPtr errorOwner(error);
        (*done)();
      },
      new std::function<void()>(std::move(done)));
}

void GameView::resetRecord() {
  if (!webView_) return;
  storageReset_ = StorageReset::Clearing;
  installScripts(emptyRecord);
  // The data manager reaches the storage whether or not a page is loaded (the
  // first seconds, a reload after a crash, the crash note in its place).
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(webView_.get());
  // Not cancelled when the view goes first: the storage is cleared all the
  // same, and the reply finds the view, if it is still there, through a weak
  // reference.
  webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_LOCAL_STORAGE, 0, nullptr,
                                    &GameView::onStorageCleared, new std::weak_ptr<GameView>(weak_from_this()));
}

void GameView::onStorageCleared(GObject* manager, GAsyncResult* result, gpointer weakView) {
  const std::unique_ptr<std::weak_ptr<GameView>> weak(static_cast<std::weak_ptr<GameView>*>(weakView));
  GError* rawError = nullptr;
  if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &rawError)) {
    GErrorPtr error(rawError);
    g_warning("the game page's storage could not be cleared: %s", error->message);
  }
  const auto view = weak->lock();
  if (!view || !view->webView_) return;
  // The note stays until the user starts Tembrix again, and then the storage is empty.
  if (view->showsCrashNotice()) return;
  // Loaded anew rather than reloaded: a page that is still loading, or
  // loading again after a crash, may have read the old storage already.
  if (!view->pageLock_->gamePageUri().empty()) {
    view->storageReset_ = StorageReset::Reloading;
    webkit_web_view_load_uri(view->webView_.get(), view->pageLock_->gamePageUri().c_str());
  }
}

void GameView::applyTheme(const std::optional<std::string>& theme) {
  host_.applyAppearance(appearanceFor(theme));
}

void GameView::storeRecord(const std::string& record) { host_.storeRecord(record); }

void GameView::close() {
  if (onClose) onClose();
}

void GameView::detach() {
  if (onDetach) onDetach();
}

void GameView::attach() {
  if (onAttach) onAttach();
}

void GameView::openUri(const std::string& uri) { openWithDefaultHandler(uri); }

void GameView::guestArrived(const GuestNotice& notice) {
  if (onGuestArrived) onGuestArrived(notice);
}

void GameView::card(const nlohmann::json& object) {
  handleCardMessage(object, [this](const std::string& script) { evaluate(script); });
}

void GameView::lan(const nlohmann::json& object) {
  // The forwarder does not keep the view alive.
  std::weak_ptr<GameView> weak = weak_from_this();
  handleLanCommand(*lan_, object, [weak](const lan::Event& event) {
    if (auto view = weak.lock()) view->lanFeed_->deliver(event);
  });
}

}  // namespace tembrix
