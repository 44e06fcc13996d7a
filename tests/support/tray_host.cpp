/*
 * Plays the watcher and the host on one private bus connection inside the test process. The
 * constructor exports the watcher object, asks for the name and turns the main loop until it is
 * owned. Registrations then arrive as method calls and are appended to items_, which waitForItem
 * and the property getter read. Method calls to an item go through call(), which waits by turning
 * the main loop; the menu methods first ask the item for its Menu path.
 */
#include "tests/support/tray_host.h"

#include <stdexcept>

#include "tests/support/main_loop.h"

namespace tembrix::test {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>)XML";

// A connection of its own, not the shared one of g_bus_get: the host gets its own unique name, and
// closing it leaves the connection of an item in this process alone.
GObjectPtr<GDBusConnection> privateSessionConnection() {
  GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!address) throw std::runtime_error("no session bus");
  return adopt(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
}

}  // namespace

TrayHost::TrayHost() : bus_(privateSessionConnection()) {
  // Parsed once and kept for the life of the process, so later hosts reuse it. The vtable has no
  // setter because the interface's properties are read-only.
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {&TrayHost::onMethodCall, &TrayHost::onGetProperty,
                                              nullptr, {}};
  // Exported before the name is requested: an item that sees the name appear may register at once,
  // and its call needs an object to reach.
  registration_ = g_dbus_connection_register_object(bus_.get(), "/StatusNotifierWatcher",
                                                    info->interfaces[0], &vtable, this, nullptr,
                                                    nullptr);
  owner_ = g_bus_own_name_on_connection(
      bus_.get(), kWatcher, G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<TrayHost*>(self)->owned_ = true; },
      nullptr, this, nullptr);
  // The callback that sets owned_ is dispatched by the main context, so the loop has to turn here.
  runUntil([this] { return owned_; });
}

TrayHost::~TrayHost() {
  g_bus_unown_name(owner_);
  g_dbus_connection_unregister_object(bus_.get(), registration_);
  // Closing does not send what is still queued, so flush first.
  g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr);
}

std::string TrayHost::waitForItem() {
  // Returns at once when an item has registered earlier. The newest entry is the one given, or ""
  // if the wait runs out.
  runUntil([this] { return !items_.empty(); });
  return items_.empty() ? std::string() : items_.back();
}

void TrayHost::dropItem(const std::string& reported) {
  // No destination, so the signal is broadcast. items_ keeps its entry, since it records
  // registrations and not what is present now.
  g_dbus_connection_emit_signal(bus_.get(), nullptr, "/StatusNotifierWatcher", kWatcher,
                                "StatusNotifierItemUnregistered", g_variant_new("(s)", reported.c_str()),
                                nullptr);
  // Sends the signal now, without waiting for GDBus to get round to it.
  g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
}

void TrayHost::provideActivationToken(const std::string& item, const std::string& token) {
  call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ProvideXdgActivationToken",
       g_variant_new("(s)", token.c_str()), nullptr);
}

void TrayHost::onMethodCall(GDBusConnection* connection, const gchar* sender, const gchar*,
                            const gchar*, const gchar* method, GVariant* parameters,
                            GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<TrayHost*>(data);
  const gchar* service = nullptr;
  // Both methods of the interface take one string, so it can be unpacked before the method is
  // known. The & borrows the text from `parameters`.
  g_variant_get(parameters, "(&s)", &service);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    // An item may register by bus name or by object path (then the sender is its name).
    const std::string name = service[0] == '/' ? sender : service;
    // Recorded before the signal goes out, so a listener that reads the property in response finds
    // the item there.
    self->items_.push_back(name);
    g_dbus_connection_emit_signal(connection, nullptr, "/StatusNotifierWatcher", kWatcher,
                                  "StatusNotifierItemRegistered", g_variant_new("(s)", name.c_str()),
                                  nullptr);
  }
  // RegisterStatusNotifierHost needs no more than this empty reply, as the getter reports a host
  // in any case.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* TrayHost::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar* property, GError**, gpointer data) {
  auto* self = static_cast<TrayHost*>(data);
  if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  // Only RegisteredStatusNotifierItems is left here: GDBus rejects properties that the
  // introspection data does not declare.
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
  for (const auto& item : self->items_) g_variant_builder_add(&names, "s", item.c_str());
  return g_variant_builder_end(&names);
}

// Returns the reply tuple, or null when the call failed. A floating `parameters` is consumed by
// the call. With a `replyType`, a reply of another signature counts as an error; nullptr accepts
// any reply.
GVariantPtr TrayHost::call(const std::string& item, const char* path, const char* interface,
                           const char* method, GVariant* parameters, const char* replyType) {
  // Asynchronous, so that the item (in this same process) can answer meanwhile.
  GVariantPtr reply;
  bool done = false;
  struct Pending {
    GVariantPtr* reply;
    bool* done;
  } pending{&reply, &done};
  // The call gives up after 10 s, well inside runUntil's default 20 s, so a silent item ends as an
  // error that sets `done` while the locals behind `pending` still exist.
  g_dbus_connection_call(
      bus_.get(), item.c_str(), path, interface, method, parameters,
      replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        GError* error = nullptr;
        p->reply->reset(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
        if (error) {
          g_printerr("tray host call failed: %s\n", error->message);
          g_error_free(error);
        }
        *p->done = true;
      },
      &pending);
  runUntil([&] { return done; });
  return reply;
}

void TrayHost::click(const std::string& item, const char* method, int x, int y) {
  call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", x, y),
       nullptr);
}

std::string TrayHost::itemProperty(const std::string& item, const char* name) {
  auto reply = call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), "(v)");
  if (!reply) return {};
  GVariant* value = nullptr;
  // Get wraps the property in a variant; "v" hands out a new reference to the content, which
  // `owned` releases after the text has been copied.
  g_variant_get(reply.get(), "(v)", &value);
  GVariantPtr owned(value);
  // The Menu property may be an object path. Strings and paths are returned bare, where
  // g_variant_print would put quotes around them.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
      g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
    return g_variant_get_string(value, nullptr);
  }
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) return g_variant_get_boolean(value) ? "true" : "false";
  // Other types come as GVariant text without type prefixes: the pair (1, 2) reads "(1, 2)".
  GCharPtr printed(g_variant_print(value, FALSE));
  return printed.get();
}

std::vector<DBusMenuItem> TrayHost::menu(const std::string& item) {
  const std::string path = itemProperty(item, "Menu");
  // 0 is the menu's root. The reply is not used; the call gives the item its chance to update the
  // menu before it is read.
  call(item, path.c_str(), "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0), "(b)");
  const gchar* none[] = {nullptr};
  // Asks from the root, with -1 for unlimited depth and an empty name list for all properties.
  auto reply = call(item, path.c_str(), "com.canonical.dbusmenu", "GetLayout",
                    g_variant_new("(ii^as)", 0, -1, none), "(u(ia{sv}av))");
  std::vector<DBusMenuItem> items;
  if (!reply) return items;
  // Child 0 of the reply is the layout's revision; child 1 is the root as (id, properties,
  // children).
  GVariant* layout = g_variant_get_child_value(reply.get(), 1);
  GVariantPtr ownedLayout(layout);
  GVariant* children = g_variant_get_child_value(layout, 2);
  GVariantPtr ownedChildren(children);
  // Lists the root's direct children only. Each one is boxed in a variant and has the root's own
  // three-part shape.
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariantPtr boxed(g_variant_get_child_value(children, i));
    GVariantPtr child(g_variant_get_variant(boxed.get()));
    DBusMenuItem entry;
    GVariantPtr props;
    {
      GVariant* p = nullptr;
      // The @ returns the properties as a new reference, which `props` takes over; the nullptr
      // skips the nested children.
      g_variant_get(child.get(), "(i@a{sv}@av)", &entry.id, &p, nullptr);
      props.reset(p);
    }
    const gchar* text = nullptr;
    // A lookup writes only when the key is there with the right type, so a property the item
    // leaves out keeps the default from DBusMenuItem.
    if (g_variant_lookup(props.get(), "label", "&s", &text)) entry.label = text;
    if (g_variant_lookup(props.get(), "type", "&s", &text)) entry.type = text;
    gboolean enabled = TRUE;
    if (g_variant_lookup(props.get(), "enabled", "b", &enabled)) entry.enabled = enabled;
    gint32 state = -1;
    if (g_variant_lookup(props.get(), "toggle-state", "i", &state)) entry.toggleState = state;
    GVariantPtr shortcut(g_variant_lookup_value(props.get(), "shortcut", G_VARIANT_TYPE("aas")));
    // A shortcut is a list of key combinations and only the first is taken: [['Control', 'q']]
    // gives {"Control", "q"}.
    if (shortcut && g_variant_n_children(shortcut.get()) > 0) {
      GVariantPtr keys(g_variant_get_child_value(shortcut.get(), 0));
      gsize count = 0;
      const gchar** strv = g_variant_get_strv(keys.get(), &count);
      for (gsize k = 0; k < count; ++k) entry.shortcut.emplace_back(strv[k]);
      // Only the array is freed; its strings belong to `keys`.
      g_free(strv);
    }
    items.push_back(std::move(entry));
  }
  return items;
}

void TrayHost::activateMenuItem(const std::string& item, int id) {
  const std::string path = itemProperty(item, "Menu");
  // `id` is one that menu() reported. The data and the timestamp of the event are plain zeros.
  call(item, path.c_str(), "com.canonical.dbusmenu", "Event",
       g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr);
}

}  // namespace tembrix::test
