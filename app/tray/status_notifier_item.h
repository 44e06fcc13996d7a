// The tray icon as a StatusNotifierItem on the session bus: registered with
// the StatusNotifierWatcher (again whenever the watcher changes hands, a host
// comes, or the watcher drops the item), its menu exported with dbusmenu,
// clicks delivered as callbacks.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/tray/dbus_export.h"
#include "app/tray/icon_pixmap.h"
#include "app/tray/item_reregistration.h"
#include "common/glib_callbacks.h"

namespace tembrix {

class StatusNotifierItem {
 public:
  struct Look {
    std::string iconName;       // e.g. "tembrix"
    std::string iconThemePath;  // folder holding hicolor/... with that icon, may be empty
    std::string title;          // title and tooltip
    // The same icon as pixels, for hosts that do not find it by name: read
    // on the first question for them, so that the item registers without
    // waiting for image files to be decoded. May be empty.
    std::function<std::vector<IconPixmap>()> iconPixmaps;
  };
  struct Callbacks {
    std::function<void(int x, int y)> activate;     // left click
    std::function<void(int x, int y)> contextMenu;  // right click
    // An xdg-activation token the host hands over before a click, for the
    // window that click shows.
    std::function<void(const std::string& token)> activationToken;
    // Whether a watcher with a registered host shows the item now.
    std::function<void(bool shown)> availabilityChanged;
  };

  static constexpr const char* objectPath = "/StatusNotifierItem";

  StatusNotifierItem(GDBusConnection* bus, Look look, const char* menuPath, Callbacks callbacks);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  bool shown() const { return shown_.value_or(false); }
  // Whether a watcher with a registered host shows the item; none until known.
  std::optional<bool> hostState() const { return shown_; }
  const std::string& busName() const { return busName_; }

 private:
  void onMethodCall(std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation);
  GVariant* propertyValue(std::string_view name);
  const std::vector<IconPixmap>& iconPixmaps();
  static void onWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void onWatcherVanished(GDBusConnection*, const gchar*, gpointer self);
  static void onRegistered(GObject* source, GAsyncResult* result, gpointer self);
  static void onHostState(GObject* source, GAsyncResult* result, gpointer self);
  static void onWatcherSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar*, GVariant*, gpointer self);
  void registerWithWatcher();
  void queryHostState();
  void itemUnregistered(const char* name);
  void setShown(bool shown);

  GObjectPtr<GDBusConnection> bus_;
  Look look_;
  std::optional<std::vector<IconPixmap>> iconPixmaps_;  // read on first use
  std::string menuPath_;
  Callbacks callbacks_;
  std::string busName_;
  DBusExport export_;
  // The name, the watch and the subscription end in the destructor.
  guint ownerId_ = 0;
  guint watchId_ = 0;
  guint hostSignal_ = 0;
  Cancellable calls_;
  std::optional<bool> shown_;  // unknown until the watcher question is settled
  bool watcherPresent_ = false;
  ItemReregistration reregistration_;
  SourceId reregisterTimer_;
  std::string watcherOwner_;   // unique name of the watcher registered with, if any
};

}  // namespace tembrix
