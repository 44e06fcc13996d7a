// The game-controller icon in the panel: a StatusNotifierItem when a tray
// host shows one, else a legacy XEmbed icon (GtkStatusIcon). It also tells
// which kinds of tray the session offers, as they come and go.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/popup_placement.h"
#include "app/tray/dbus_menu.h"
#include "app/tray/status_notifier_item.h"
#include "app/tray/xembed_tray_watch.h"
#include "common/glib_ptr.h"

namespace tembrix {

// What the session offers to show the icon; unknown until the answer is in.
struct TrayHosts {
  std::optional<bool> statusNotifierHost;  // a watcher with a registered host
  bool xembedTray = false;                 // an owner of the system tray selection
};

class TrayIcon {
 public:
  struct Callbacks {
    // Left click; the icon is where the click was or the icon's own area, in
    // GDK coordinates, when known; the time is the triggering event's (0
    // when unknown).
    std::function<void(std::optional<Rect> icon, guint32 time)> activate;
    // Right click at a point in GDK coordinates (none: at the pointer).
    std::function<void(std::optional<Point> at, guint32 time)> contextMenu;
    // The host's xdg-activation token for the window the next click shows.
    std::function<void(const std::string& token)> activationToken;
    // The trays on offer changed.
    std::function<void(const TrayHosts& hosts)> hostsChanged;
  };

  // bus may be null (no session bus): then only the XEmbed icon is offered.
  TrayIcon(GDBusConnection* bus, DBusMenu::Build buildMenu, DBusMenu::Activate activateMenu,
           Callbacks callbacks);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  bool usesStatusNotifier() const { return item_ && item_->shown(); }
  bool usesXEmbed() const { return statusIcon_ != nullptr; }
  // Whether a system tray has taken the XEmbed icon in.
  bool xembedIconEmbedded() const;
  TrayHosts hosts() const;
  // Where the tray shows the XEmbed icon, in GDK coordinates, once it has one.
  std::optional<Rect> xembedIconArea() const;
  StatusNotifierItem* statusNotifierItem() const { return item_.get(); }
  DBusMenu* dbusMenu() const { return menu_.get(); }

 private:
  void showFallback(bool show);
  void reportHosts();

  Callbacks callbacks_;
  std::unique_ptr<DBusMenu> menu_;
  std::unique_ptr<StatusNotifierItem> item_;
  std::unique_ptr<XEmbedTrayWatch> xembedTray_;
  std::optional<std::chrono::steady_clock::time_point> lastActivation_;
  GObject* statusIcon_ = nullptr;  // GtkStatusIcon, deprecated API kept in the .cpp
  SignalConnection iconActivated_;
  SignalConnection iconMenu_;
};

// The folder with hicolor/scalable/apps/tembrix.svg (an icon theme folder),
// or empty when the app's icon is not found.
std::string appIconThemePath();

// A tray host's point (0, 0 when the host gives none) in GDK coordinates,
// whether the host sent device pixels or GDK's own units.
std::optional<Point> hostPointInGdk(int x, int y);

}  // namespace tembrix
