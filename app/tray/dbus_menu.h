// The status menu exported over D-Bus (com.canonical.dbusmenu) for tray hosts
// that draw the menu themselves. It is rebuilt whenever the host announces
// that it is about to show it, so it is current at every opening.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string_view>
#include <vector>

#include "app/status_menu.h"
#include "app/tray/dbus_export.h"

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
  void onMethodCall(std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation);
  static GVariant* propertyValue(std::string_view name);
  GVariant* layout(int parentId, int depth) const;
  GVariant* itemProperties(int id) const;
  void activate(int id);

  Build build_;
  Activate activate_;
  std::vector<MenuEntry> entries_;
  guint32 revision_ = 1;
  DBusExport export_;  // last: it calls into the members above
};

}  // namespace tembrix
