// The panel's side of the StatusNotifierItem protocol, for tests: owns the
// watcher name on its own bus connection, records the items that register,
// and clicks them or opens their dbusmenu like a tray host would.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "common/glib_ptr.h"

namespace tembrix::test {

struct DBusMenuItem {
  int id = 0;
  std::string label;
  std::string type;  // "separator" or empty
  bool enabled = true;
  int toggleState = -1;  // -1 without a check mark
  std::vector<std::string> shortcut;
};

class TrayHost {
 public:
  TrayHost();  // owns org.kde.StatusNotifierWatcher; waits until it does
  ~TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  // Every registration, in order (an item that registers again is listed again).
  const std::vector<std::string>& registeredItems() const { return items_; }
  // Waits until an item has registered; returns its bus name.
  std::string waitForItem();
  // Drops the item as a watcher does that removes it from its panel: tells
  // the bus StatusNotifierItemUnregistered with `reported` as the name.
  void dropItem(const std::string& reported);
  // Hands the item an xdg-activation token, as hosts do before Activate.
  void provideActivationToken(const std::string& item, const std::string& token);

  // Calls a method of the item interface with (x, y).
  void click(const std::string& item, const char* method, int x, int y);
  // A string property of the item.
  std::string itemProperty(const std::string& item, const char* name);

  // The item's menu, as the host reads it (after AboutToShow, like a panel).
  std::vector<DBusMenuItem> menu(const std::string& item);
  void activateMenuItem(const std::string& item, int id);

 private:
  static void onMethodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError**, gpointer self);
  GVariantPtr call(const std::string& item, const char* path, const char* interface,
                   const char* method, GVariant* parameters, const char* replyType);

  GObjectPtr<GDBusConnection> bus_;
  guint registration_ = 0;
  guint owner_ = 0;
  bool owned_ = false;
  std::vector<std::string> items_;
};

}  // namespace tembrix::test
