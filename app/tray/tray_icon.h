// The game-controller icon in the panel: a StatusNotifierItem when a tray
// host shows one, else a legacy XEmbed icon (GtkStatusIcon).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/popup_placement.h"
#include "app/tray/dbus_menu.h"
#include "app/tray/status_notifier_item.h"

namespace tembrix {

class TrayIcon {
 public:
  struct Callbacks {
    // Left click; the point is the click on the screen when the host gives
    // one, and the time the triggering event's (0 when unknown).
    std::function<void(std::optional<Point> at, guint32 time)> activate;
    // Right click at a point of the screen (none: at the pointer).
    std::function<void(std::optional<Point> at, guint32 time)> contextMenu;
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
  StatusNotifierItem* statusNotifierItem() const { return item_.get(); }
  DBusMenu* dbusMenu() const { return menu_.get(); }

 private:
  void showFallback(bool show);

  Callbacks callbacks_;
  std::unique_ptr<DBusMenu> menu_;
  std::unique_ptr<StatusNotifierItem> item_;
  GObject* statusIcon_ = nullptr;  // GtkStatusIcon, deprecated API kept in the .cpp
};

// The folder with hicolor/scalable/apps/tembrix.svg (an icon theme folder),
// or empty when the app's icon is not found.
std::string appIconThemePath();

}  // namespace tembrix
