// One object exported on a D-Bus connection with the one interface its
// introspection XML describes: method calls and property reads go to the
// owner's handlers, signals go out on its path, and it is unexported when
// this goes away.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <string_view>

#include "common/glib_ptr.h"

namespace tembrix {

class DBusExport {
 public:
  // The handler answers through `invocation`.
  using MethodCall =
      std::function<void(std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation)>;
  // A value of the property, or nullptr when there is no such property.
  using GetProperty = std::function<GVariant*(std::string_view property)>;

  // `what` names the object in the warning when it cannot be exported.
  DBusExport(GDBusConnection* bus, const char* path, const char* introspectionXml, const char* what,
             MethodCall methodCall, GetProperty getProperty);
  ~DBusExport();
  DBusExport(const DBusExport&) = delete;
  DBusExport& operator=(const DBusExport&) = delete;

  bool exported() const { return registration_ != 0; }
  // Emits `signal` of the interface from the object's path to any listener.
  void emit(const char* signal, GVariant* parameters) const;

 private:
  static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError**, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  std::string path_;
  std::string interface_;
  MethodCall methodCall_;
  GetProperty getProperty_;
  guint registration_ = 0;
};

}  // namespace tembrix
