/*
 * Puts the app's icon in the system tray by exporting an item object on D-Bus and announcing its
 * bus name to the tray watcher. The constructor exports the object, claims the name and registers
 * if a watcher runs; a new watcher, a new host or a dropped item leads to registering again. A
 * successful registration is followed by a query for a host, and that answer decides whether the
 * item counts as shown. Hosts read the look through propertyValue and send clicks through
 * onMethodCall. The D-Bus callbacks carry a raw pointer to the item, so they must not use it once
 * it is destroyed.
 */
#include "app/tray/status_notifier_item.h"

#include <unistd.h>

#include <chrono>

namespace tembrix {
namespace {

// Both the bus name and the interface name of the watcher, which is why calls and the signal
// subscription pass it twice.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)XML";

GVariant* emptyPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// The pixel bytes are copied into the variant, so it doesn't depend on the pixmaps afterwards. An
// empty list still gives a valid empty array, because the builder knows the full type.
GVariant* pixmapsVariant(const std::vector<IconPixmap>& pixmaps) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const auto& pixmap : pixmaps) {
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", pixmap.width, pixmap.height, bytes);
  }
  return g_variant_builder_end(&builder);
}

// The unique bus name of the watcher now, if one runs (one round trip).
std::string watcherOwner(GDBusConnection* bus) {
  // Blocks for up to 500 ms. An error, a timeout and a name without owner all end in the same
  // empty string.
  GVariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetNameOwner",
                                                g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(s)"),
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr));
  if (!reply) return {};
  const gchar* owner = nullptr;
  // The text is borrowed from the reply; returning it as a std::string copies it before the reply
  // is released.
  g_variant_get(reply.get(), "(&s)", &owner);
  return owner;
}

}  // namespace

// The object is exported before the name is claimed and the watcher told, so a host that hears of
// the item can already read it. If the export fails, none of the later steps happen. Process 4242
// gets the bus name org.kde.StatusNotifierItem-4242-1.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, Look look, const char* menuPath,
                                       Callbacks callbacks)
    : bus_(retain(bus)),
      look_(std::move(look)),
      menuPath_(menuPath),
      callbacks_(std::move(callbacks)),
      busName_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1"),
      export_(
          bus, objectPath, kIntrospection, "the tray item",
          [this](std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation) {
            onMethodCall(method, parameters, invocation);
          },
          [this](std::string_view property) { return propertyValue(property); }) {
  if (!export_.exported()) return;
  ownerId_ = g_bus_own_name_on_connection(bus_.get(), busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                          nullptr, nullptr, nullptr, nullptr);
  // The null signal name lets all signals of the watcher's interface through; onWatcherSignal
  // sorts them by name.
  hostSignal_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kWatcherName, kWatcherName, nullptr, kWatcherPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &StatusNotifierItem::onWatcherSignal, this, nullptr);
  // The watch reports the present owner from the main loop, so after the direct lookup below.
  // onWatcherAppeared compares the two owners to avoid registering twice.
  watchId_ = g_bus_watch_name_on_connection(bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            &StatusNotifierItem::onWatcherAppeared,
                                            &StatusNotifierItem::onWatcherVanished, this, nullptr);
  // A watcher that is already there hears from the item at once, not when
  // the main loop next runs: the app starts WebKit right after this, which
  // keeps the loop busy for a few hundred milliseconds. The bus delivers the
  // name request above before this call, so the watcher finds the name owned.
  watcherOwner_ = watcherOwner(bus_.get());
  // Empty can also mean that the lookup failed; onWatcherAppeared then does the registering.
  watcherPresent_ = !watcherOwner_.empty();
  if (watcherPresent_) registerWithWatcher();
}

// The watch and the signal subscription were given a raw pointer to the item and must end with it.
// The checks cover a failed export, after which none of the three exists.
StatusNotifierItem::~StatusNotifierItem() {
  if (watchId_) g_bus_unwatch_name(watchId_);
  if (hostSignal_) g_dbus_connection_signal_unsubscribe(bus_.get(), hostSignal_);
  if (ownerId_) g_bus_unown_name(ownerId_);
}

// Reports changes only, as repeated registrations bring the same answer again. The state is stored
// first, so a callback that asks for it sees the new one.
void StatusNotifierItem::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  if (callbacks_.availabilityChanged) callbacks_.availabilityChanged(shown);
}

// A restarted watcher has a new unique name, say :1.90 after :1.42, so comparing owners lets it be
// registered with while the one served by the constructor is skipped.
void StatusNotifierItem::onWatcherAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->watcherPresent_ = true;
  if (self->watcherOwner_ == owner) return;  // registered with it already
  self->watcherOwner_ = owner;
  self->registerWithWatcher();
}

// With the owner forgotten, the next watcher counts as new and is registered with at once, so a
// waiting retry has no more use.
void StatusNotifierItem::onWatcherVanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->watcherPresent_ = false;
  self->watcherOwner_.clear();
  self->reregisterTimer_.reset();
  self->setShown(false);
}

void StatusNotifierItem::onWatcherSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar* signal, GVariant* parameters, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string_view name = signal;
  if (name == "StatusNotifierHostRegistered") {
    // A host that comes later (or a watcher that restarted) may not know us yet.
    self->registerWithWatcher();
  } else if (name == "StatusNotifierHostUnregistered") {
    // Other hosts may remain, so the watcher is asked instead of taking the icon for hidden.
    self->queryHostState();
  } else if (name == "StatusNotifierItemUnregistered" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) {
    const gchar* item = nullptr;
    g_variant_get(parameters, "(&s)", &item);
    self->itemUnregistered(item);
  }
}

// Reports that come while a retry is waiting are ignored and use up no attempt. The item still
// counts as shown during the pause, so a quick recovery is not announced as a loss. An empty
// string can stand in for a missing unique name because namesThisItem refuses empty names.
void StatusNotifierItem::itemUnregistered(const char* name) {
  const char* unique = g_dbus_connection_get_unique_name(bus_.get());
  if (!namesThisItem(name, busName_, unique ? unique : "", objectPath)) return;
  if (!watcherPresent_ || reregisterTimer_) return;
  // A steady clock keeps the attempt window right when the system time is changed.
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  if (!reregistration_.allow(now)) {
    g_warning("the tray keeps dropping the icon; not registering it again");
    // Reached at the sixth drop within a minute. No timer is set, but a new host or watcher still
    // leads to a registration, as those don't pass through this limit.
    setShown(false);
    return;
  }
  reregisterTimer_.reset(addTimeout(ItemReregistration::kPause, [this] {
    // The source ends by the return value below, so its id must be given up without removing it. A
    // timer still set would also make itemUnregistered ignore the next drop.
    reregisterTimer_.forget();
    // Only while the watcher still runs; registering also asks again
    // whether it has a host.
    if (watcherPresent_) registerWithWatcher();
    return G_SOURCE_REMOVE;
  }));
}

// The reply's type is left open because only success matters. A refusal or 5 s without an answer
// reaches onRegistered as an error.
void StatusNotifierItem::registerWithWatcher() {
  g_dbus_connection_call(bus_.get(), kWatcherName, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", busName_.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, calls_.get(),
                         &StatusNotifierItem::onRegistered, this);
}

// Success means only that the watcher took the name; a host has to draw the icon, so that is asked
// next. A failure is not retried from here.
void StatusNotifierItem::onRegistered(GObject* source, GAsyncResult* result, gpointer data) {
  GError* rawError = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &rawError));
  GErrorPtr error(rawError);
  if (Cancellable::cancelled(error.get())) return;  // the item is gone
  // The pointer may be used only after the cancellation check above, since a cancelled call can
  // finish when the item no longer exists.
  auto* self = static_cast<StatusNotifierItem*>(data);
  if (!reply) {
    self->setShown(false);
    return;
  }
  self->queryHostState();
}

void StatusNotifierItem::queryHostState() {
  g_dbus_connection_call(bus_.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, calls_.get(),
                         &StatusNotifierItem::onHostState, this);
}

void StatusNotifierItem::onHostState(GObject* source, GAsyncResult* result, gpointer data) {
  GError* rawError = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &rawError));
  GErrorPtr error(rawError);
  if (Cancellable::cancelled(error.get())) return;  // the item is gone
  // Stays false on an error, a timeout or a value that is not a boolean, so the item counts as
  // shown only on a clear yes.
  bool hostRegistered = false;
  if (reply) {
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    // Unpacking "v" gives a new reference, which has to be released here.
    GVariantPtr owned(value);
    hostRegistered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  }
  static_cast<StatusNotifierItem*>(data)->setShown(hostRegistered);
}

void StatusNotifierItem::onMethodCall(std::string_view name, GVariant* parameters,
                                      GDBusMethodInvocation* invocation) {
  gint32 x = 0;
  gint32 y = 0;
  const gchar* token = nullptr;
  if (name == "Activate" || name == "ContextMenu" || name == "SecondaryActivate") {
    g_variant_get(parameters, "(ii)", &x, &y);
  } else if (name == "ProvideXdgActivationToken") {
    g_variant_get(parameters, "(&s)", &token);
  }
  // The token points into the parameters, which belong to the invocation. Returning a value gives
  // the invocation away, so the text must be copied before that.
  const std::string tokenText = token ? token : "";
  // Answers before the callbacks run, so the host doesn't wait while a window or menu opens.
  // Methods without an action, such as Scroll, get their empty reply here too.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Middle click does what the left click does; scrolling needs nothing.
  if (name == "Activate" || name == "SecondaryActivate") {
    if (callbacks_.activate) callbacks_.activate(x, y);
  } else if (name == "ContextMenu") {
    if (callbacks_.contextMenu) callbacks_.contextMenu(x, y);
  } else if (name == "ProvideXdgActivationToken") {
    if (callbacks_.activationToken && !tokenText.empty()) callbacks_.activationToken(tokenText);
  }
}

// Built at the first read and then kept. An empty result is kept as well, so the look's function
// runs no more than once.
const std::vector<IconPixmap>& StatusNotifierItem::iconPixmaps() {
  if (!iconPixmaps_) iconPixmaps_ = look_.iconPixmaps ? look_.iconPixmaps() : std::vector<IconPixmap>{};
  return *iconPixmaps_;
}

// Each property in kIntrospection has its branch here and must return the type declared there; a
// new one needs both. Names not listed give null.
GVariant* StatusNotifierItem::propertyValue(std::string_view name) {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string("tembrix");
  if (name == "Title") return g_variant_new_string(look_.title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconThemePath") return g_variant_new_string(look_.iconThemePath.c_str());
  if (name == "IconName") return g_variant_new_string(look_.iconName.c_str());
  if (name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (name == "IconPixmap") return pixmapsVariant(iconPixmaps());
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return emptyPixmaps();
  if (name == "ToolTip") {
    // The "@" inserts the ready-made empty array as it is; the tuple takes over its floating
    // reference.
    return g_variant_new("(s@a(iiay)ss)", look_.iconName.c_str(), emptyPixmaps(),
                         look_.title.c_str(), "");
  }
  // False tells hosts that a left click is to reach Activate rather than open the menu.
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(menuPath_.c_str());
  return nullptr;
}

}  // namespace tembrix
