/*
 * Serves the tray menu to hosts over D-Bus as a root with one level of entries. The entries come
 * from the build callback, and hosts read them through the layout and property calls. A host that
 * announces it is about to show the root triggers a rebuild, which raises the revision and signals
 * the new layout. Clicks come back as item ids, which activate() turns into the entry's action.
 * Since ids are positions in entries_, they hold only for the list as last built.
 */
#include "app/tray/dbus_menu.h"

namespace tembrix {
namespace {

// Item ids: 0 is the root, entry i has id i + 1.
constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>)XML";

}  // namespace

// The entries are built once here, so a host that asks for the layout without an AboutToShow first
// still gets a full menu. The handler captures `this`, so the menu must not change its address.
DBusMenu::DBusMenu(GDBusConnection* bus, Build build, Activate activate)
    : build_(std::move(build)),
      activate_(std::move(activate)),
      entries_(build_()),
      export_(
          bus, objectPath, kIntrospection, "the tray menu",
          [this](std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation) {
            onMethodCall(method, parameters, invocation);
          },
          &DBusMenu::propertyValue) {}

DBusMenu::~DBusMenu() = default;

// The entries and the revision change before the signal goes out, so a host that answers it with
// GetLayout gets the new list under the new number. Parent 0 marks the whole menu as changed.
void DBusMenu::rebuild() {
  entries_ = build_();
  ++revision_;
  export_.emit("LayoutUpdated", g_variant_new("(ui)", revision_, 0));
}

// Returns a floating a{sv}. The id must already be checked: 0 is the root, and id 3 reads
// entries_[2]; an id past the end makes at() throw.
GVariant* DBusMenu::itemProperties(int id) const {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  if (id == 0) {
    g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
    return g_variant_builder_end(&props);
  }
  const MenuEntry& entry = entries_.at(static_cast<size_t>(id - 1));
  // A separator sends its type alone, without a label or an enabled state.
  if (entry.separator) {
    g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
    return g_variant_builder_end(&props);
  }
  // Underscores would be taken as mnemonics by hosts.
  GCharPtr label(g_strjoinv("__", GStrvPtr(g_strsplit(entry.title.c_str(), "_", -1)).get()));
  // A title "a_b" arrives here as "a__b", which hosts show with a single underscore.
  g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(label.get()));
  g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(entry.enabled));
  // An unchecked entry still sends its toggle type, with state 0; an entry with no `checked` value
  // sends neither property.
  if (entry.checked) {
    g_variant_builder_add(&props, "{sv}", "toggle-type", g_variant_new_string("checkmark"));
    g_variant_builder_add(&props, "{sv}", "toggle-state", g_variant_new_int32(*entry.checked ? 1 : 0));
  }
  if (!entry.keyEquivalent.empty()) {
    GVariantBuilder shortcut;
    // The value is a list of key combinations, each a list of strings: Quit sends [["Control",
    // "q"]].
    g_variant_builder_init(&shortcut, G_VARIANT_TYPE("aas"));
    const gchar* keys[] = {"Control", entry.keyEquivalent.c_str(), nullptr};
    g_variant_builder_add(&shortcut, "^as", keys);
    g_variant_builder_add(&props, "{sv}", "shortcut", g_variant_builder_end(&shortcut));
  }
  return g_variant_builder_end(&props);
}

// Only the root has children, so any depth other than 0 gives the same full list, including -1.
// The entries are laid out with depth 0, and their own child lists stay empty.
GVariant* DBusMenu::layout(int parentId, int depth) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (parentId == 0 && depth != 0) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      g_variant_builder_add(&children, "v", layout(static_cast<int>(i + 1), 0));
    }
  }
  // Takes over the floating properties and closes the `children` builder, so neither needs freeing
  // here.
  return g_variant_new("(i@a{sv}av)", parentId, itemProperties(parentId), &children);
}

// The id comes from the host and may belong to an earlier list, so its range is checked here. The
// root, separators and disabled entries do nothing, even if a host reports a click on them.
void DBusMenu::activate(int id) {
  if (id < 1 || static_cast<size_t>(id) > entries_.size()) return;
  const MenuEntry& entry = entries_[static_cast<size_t>(id - 1)];
  if (entry.enabled && entry.action != MenuAction::None && activate_) activate_(entry.action);
}

void DBusMenu::onMethodCall(std::string_view name, GVariant* parameters, GDBusMethodInvocation* invocation) {
  // The upper bound is inclusive because ids start at 1 for entries: with nine entries, 0 to 9 are
  // valid.
  const auto validId = [this](int id) { return id >= 0 && static_cast<size_t>(id) <= entries_.size(); };
  if (name == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = -1;
    // The requested property names are skipped: the answer carries all properties of each item.
    g_variant_get(parameters, "(ii@as)", &parent, &depth, nullptr);
    if (!validId(parent)) {
      g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error",
                                                 "no such item");
      return;
    }
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", revision_, layout(parent, depth)));
  } else if (name == "GetGroupProperties") {
    GVariantIter* ids = nullptr;
    g_variant_get(parameters, "(ai@as)", &ids, nullptr);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    while (g_variant_iter_next(ids, "i", &id)) {
      // Unknown ids are left out of the answer instead of failing the whole call.
      if (validId(id)) g_variant_builder_add(&result, "(i@a{sv})", id, itemProperties(id));
    }
    g_variant_iter_free(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
  } else if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    // `&s` borrows the string from `parameters`, so it is not freed.
    g_variant_get(parameters, "(i&s)", &id, &property);
    // The floating result is sunk so that the pointer owns a real reference and frees the
    // dictionary on either way out.
    GVariantPtr props(validId(id) ? g_variant_ref_sink(itemProperties(id)) : nullptr);
    GVariant* value = props ? g_variant_lookup_value(props.get(), property, nullptr) : nullptr;
    // An unknown id and a property the item does not send end alike: asking a separator for
    // "label" gives this error.
    if (!value) {
      g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error",
                                                 "no such property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    // The lookup returned a reference of its own, and the reply holds another, so this one is
    // released.
    g_variant_unref(value);
  } else if (name == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    // Answered before the action runs, so the host does not wait for as long as the action takes.
    // Event kinds other than "clicked" are only acknowledged.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (g_strcmp0(event, "clicked") == 0) activate(id);
  } else if (name == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    // Clicks are collected first and carried out after the reply, in the order they came.
    std::vector<int> clicked;
    gint32 id = 0;
    const gchar* event = nullptr;
    GVariant* eventData = nullptr;
    guint32 timestamp = 0;
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, &eventData, &timestamp)) {
      if (g_strcmp0(event, "clicked") == 0) clicked.push_back(id);
      // Each step of the loop hands out a new reference to the event's data, while the event name
      // is only borrowed.
      g_variant_unref(eventData);
    }
    g_variant_iter_free(events);
    // The list of id errors stays empty; activate() drops ids that have no entry.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    for (int clickedId : clicked) activate(clickedId);
  } else if (name == "AboutToShow") {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    // Rebuilt before the reply, so a host told to update finds the new entries waiting. Other ids
    // have no submenu to refresh and get false.
    if (id == 0) rebuild();
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", id == 0));
  } else if (name == "AboutToShowGroup") {
    GVariantIter* ids = nullptr;
    g_variant_get(parameters, "(ai)", &ids);
    bool root = false;
    gint32 id = 0;
    while (g_variant_iter_next(ids, "i", &id)) root = root || id == 0;
    g_variant_iter_free(ids);
    // One rebuild covers the call, even if the group names the root twice.
    if (root) rebuild();
    GVariantBuilder updates;
    g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
    // Only the root can need an update: ids [0, 4] give [0], and [4] gives an empty list.
    if (root) g_variant_builder_add(&updates, "i", 0);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ai@ai)", &updates, g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               "unknown method");
  }
}

// These values do not depend on the entries, so the constructor can pass this as a plain function
// without an object.
GVariant* DBusMenu::propertyValue(std::string_view name) {
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

}  // namespace tembrix
