// The status menu exported over D-Bus (com.canonical.dbusmenu) for tray hosts
// that draw the menu themselves. It is rebuilt whenever the host announces
// that it is about to show it, so it is current at every opening.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <vector>

#include "app/status_menu.h"
#include "common/glib_ptr.h"

namespace tembrix {

class DBusMenu {
 public:
  using Build = std::function<std::vector<MenuEntry>()>;
  using Activate = std::function<void(MenuAction)>;

  static constexpr const char* objectPath = "/MenuBar";

  DBusMenu(GDBusConnection* bus, Build build, Activate activate);
  ~DBusMenu();
  DBusMenu(const DBusMenu&) = delete;
  DBusMenu& operator=(const DBusMenu&) = delete;

  // Builds the entries again and tells the host when they changed.
  void rebuild();
  const std::vector<MenuEntry>& entries() const { return entries_; }

 private:
  static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError**, gpointer self);
  GVariant* layout(int parentId, int depth) const;
  GVariant* itemProperties(int id) const;
  void activate(int id);

  GObjectPtr<GDBusConnection> bus_;
  Build build_;
  Activate activate_;
  std::vector<MenuEntry> entries_;
  guint32 revision_ = 1;
  guint registration_ = 0;
};

}  // namespace tembrix
