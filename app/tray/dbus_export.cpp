/*
 * Registers one object with GDBus and passes its static C callbacks on to the owner's
 * std::function handlers. The object's own address is the callback data, so it must stay in place
 * while registered.
 */
#include "app/tray/dbus_export.h"

#include <utility>

namespace tembrix {

namespace {

using NodeInfoPtr = std::unique_ptr<GDBusNodeInfo, FreeWith<g_dbus_node_info_unref>>;

}  // namespace

DBusExport::DBusExport(GDBusConnection* bus, const char* path, const char* introspectionXml, const char* what,
                       MethodCall methodCall, GetProperty getProperty)
    : bus_(retain(bus)), path_(path), methodCall_(std::move(methodCall)), getProperty_(std::move(getProperty)) {
  // The null slot is the property setter: the object takes no property writes.
  static const GDBusInterfaceVTable vtable = {&DBusExport::onMethodCall, &DBusExport::onGetProperty, nullptr, {}};
  // The registration keeps its own reference to the interface description.
  NodeInfoPtr node(g_dbus_node_info_new_for_xml(introspectionXml, nullptr));
  // The XML has to parse and hold an interface; only the first one is exported.
  GDBusInterfaceInfo* interface = node->interfaces[0];
  // Copied for emit(), which needs the name after `node` is gone.
  interface_ = interface->name;
  GError* rawError = nullptr;
  // Unregistered in the destructor; a call already queued for the object is
  // then dropped by GDBus, so `this` needs no other guard.
  registration_ = g_dbus_connection_register_object(bus_.get(), path, interface, &vtable, this, nullptr, &rawError);
  // A failure leaves the id at 0, so exported() is false and the destructor has nothing to
  // unregister.
  if (!registration_) {
    GErrorPtr error(rawError);
    g_warning("%s could not be exported: %s", what, error->message);
  }
}

DBusExport::~DBusExport() {
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

// A floating `parameters` is consumed by the call, so a fresh g_variant_new() can be passed
// without an unref.
void DBusExport::emit(const char* signal, GVariant* parameters) const {
  g_dbus_connection_emit_signal(bus_.get(), nullptr, path_.c_str(), interface_.c_str(), signal, parameters,
                                nullptr);
}

void DBusExport::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  static_cast<DBusExport*>(data)->methodCall_(method, parameters, invocation);
}

// GDBus itself refuses names that the XML does not list, so the handler has to know each one that
// it does.
GVariant* DBusExport::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError**, gpointer data) {
  return static_cast<DBusExport*>(data)->getProperty_(property);
}

}  // namespace tembrix
