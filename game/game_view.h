// The one game view: the web view with the game page, the page's script
// messages, and everything the native side does for the page.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/glib_callbacks.h"
#include "game/bridge.h"
#include "game/crash_notice.h"
#include "game/crash_reload.h"
#include "game/game_page.h"
#include "game/hidden_page_memory.h"
#include "game/page_lock.h"
#include "lan/lan.h"
#include "lan/page_bridge.h"

namespace tembrix {

class GameView : public GamePage, public BridgeEdges, public std::enable_shared_from_this<GameView> {
 public:
  explicit GameView(GamePageHost& host);
  ~GameView() override;
  GameView(const GameView&) = delete;
  GameView& operator=(const GameView&) = delete;

  // GamePage.
  void loadViewIfNeeded() override;
  GtkWidget* widget() const override { return GTK_WIDGET(webView_.get()); }
  void focus() override;
  void setZoom(double level) override;
  void evaluate(const std::string& script) override;
  void evaluate(const std::string& script, std::function<void()> done) override;
  void resetRecord() override;
  bool pageLoaded() const override { return pageLoaded_; }
  bool showsCrashNotice() const override { return crashNotice_ && crashNotice_->shown(); }

  // The game's web view; null until the view is loaded.
  WebKitWebView* webView() const { return webView_.get(); }

  // BridgeEdges, called by the page's messages.
  void applyTheme(const std::optional<std::string>& theme) override;
  void storeRecord(const std::string& record) override;
  void close() override;
  void detach() override;
  void attach() override;
  void openUri(const std::string& uri) override;
  void card(const nlohmann::json& object) override;
  void lan(const nlohmann::json& object) override;
  void guestArrived(const GuestNotice& notice) override;

 private:
  struct HandlerBinding {
    GameView* view;
    std::string name;
    SignalConnection received;
  };
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer binding);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self);
  static WebKitWebContext* sharedContext();
  void injectRecord(std::string_view record);
  void installScripts(std::string_view record);
  void reloadAfterCrash();
  static void onStorageCleared(GObject* manager, GAsyncResult* result, gpointer weakView);

  GamePageHost& host_;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  GObjectPtr<WebKitWebView> webView_;
  double zoom_ = 1.0;
  std::unique_ptr<LAN> lan_;  // the LAN link the page drives, for the life of the view
  std::shared_ptr<LanPageFeed> lanFeed_;  // LAN's events on their way into the page
  std::vector<std::unique_ptr<HandlerBinding>> bindings_;
  SignalConnection loadChanged_;
  SignalConnection webProcessTerminated_;
  std::unique_ptr<PageLock> pageLock_;  // the view stays on the game page
  CrashReloadLimiter crashReloads_;
  std::unique_ptr<CrashNotice> crashNotice_;
  std::unique_ptr<HiddenPageMemory> hiddenPageMemory_;
  bool pageLoaded_ = false;
  bool reloadingAfterCrash_ = false;
  // A reset of the scores: every load empties the page's storage first,
  // while the storage is being cleared and until the load that follows has
  // committed.
  enum class StorageReset { None, Clearing, Reloading };
  StorageReset storageReset_ = StorageReset::None;
};

}  // namespace tembrix
