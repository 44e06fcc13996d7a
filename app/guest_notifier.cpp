/*
 * Posts a desktop notification for a LAN guest and calls the show callback when the player
 * activates it. A notice that passes the rate limit goes out by one of two routes; the first one
 * triggers the choice, which may need an asynchronous question to the bus, and is kept in waiting_
 * until the answer comes. On the GNotification route a click returns through the application's
 * action, on the other through D-Bus signals matched by the notification's id. The route, once
 * settled, is kept for the notifier's life.
 */
#include "app/guest_notifier.h"

#include <gio/gdesktopappinfo.h>


namespace tembrix {
namespace {

constexpr const char* kNotificationId = "lan-guest";
constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kServerInterface = "org.freedesktop.Notifications";
constexpr const char* kDesktopEntry = "tembrix";

// Whether the desktop entry that GNOME Shell looks the app up by is installed.
bool desktopEntryNamedById(GApplication* application) {
  const gchar* id = g_application_get_application_id(application);
  if (!id) return false;
  const std::string entry = std::string(id) + ".desktop";
  GObjectPtr<GDesktopAppInfo> info = adopt(g_desktop_app_info_new(entry.c_str()));
  return info != nullptr;
}

}  // namespace

GuestNotifier::GuestNotifier(GApplication* application, Show show, NotificationRateLimit limit)
    : application_(application), show_(std::move(show)), limit_(std::move(limit)) {
  // GApplication has its bus connection only once it is registered, so the notifier must be built
  // after that. Without a connection bus_ stays null and notify() drops each notice.
  if (GDBusConnection* bus = g_application_get_dbus_connection(application_)) bus_ = retain(bus);
  // The action's parameter is the game id as a string; the target set in sendGNotification() has
  // to keep the same type.
  action_ = adopt(g_simple_action_new(actionName, G_VARIANT_TYPE_STRING));
  actionActivated_ = connectSignal(action_.get(), "activate", G_CALLBACK(&GuestNotifier::onAction), this);
  g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action_.get()));
}

GuestNotifier::~GuestNotifier() {
  // The subscription holds a plain pointer to this object and calls_ does not cover it, so it has
  // to be ended by hand. A nonzero signals_ implies that bus_ is set.
  if (signals_) g_dbus_connection_signal_unsubscribe(bus_.get(), signals_);
  g_action_map_remove_action(G_ACTION_MAP(application_), actionName);
  actionActivated_.disconnect();
}

void GuestNotifier::notify(const GuestNotice& notice) {
  // A GuestNotice is checked where it is read (readGuestNotice).
  if (!bus_) return;
  // Asked after the bus check, so a notice that cannot be posted does not use up the gap. A
  // refused notice is dropped, not queued.
  if (!limit_.allow()) return;
  switch (route_) {
    case Route::Unknown:
      waiting_ = notice;
      decideRoute();
      break;
    case Route::Deciding:
      // The newest guest takes the place of the one waiting, so a single notification goes out
      // once the route is known.
      waiting_ = notice;
      break;
    case Route::GNotification:
    case Route::Freedesktop:
      send(notice);
      break;
  }
}

// Once, as GLib chooses its notification backend once: GNotification unless
// GLib would give it to org.gtk.Notifications and the Shell would refuse it.
void GuestNotifier::decideRoute() {
  if (desktopEntryNamedById(application_)) {
    route_ = Route::GNotification;
    // The route is set first because send() reads it. notify() filled waiting_ just before calling
    // here, so there is a value to take.
    send(*std::exchange(waiting_, std::nullopt));
    return;
  }
  // Set before the call goes out, so that notices arriving before the answer wait instead of
  // asking the bus again.
  route_ = Route::Deciding;
  g_dbus_connection_call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", g_variant_new("(s)", "org.gtk.Notifications"), G_VARIANT_TYPE("(b)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, calls_.get(), &GuestNotifier::onNameOwnerAnswer, this);
}

void GuestNotifier::onNameOwnerAnswer(GObject* bus, GAsyncResult* result, gpointer self) {
  GError* rawError = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &rawError));
  GErrorPtr error(rawError);
  // Checked before self is cast or used: a cancelled call must not touch the notifier.
  if (Cancellable::cancelled(error.get())) return;
  auto* notifier = static_cast<GuestNotifier*>(self);
  // Stays FALSE when the call fails, so an unanswered question ends in the GNotification route.
  gboolean gtkServer = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &gtkServer);
  notifier->route_ = gtkServer ? Route::Freedesktop : Route::GNotification;
  if (notifier->waiting_) notifier->send(*std::exchange(notifier->waiting_, std::nullopt));
}

void GuestNotifier::send(const GuestNotice& notice) {
  if (route_ == Route::GNotification) {
    sendGNotification(notice);
  } else {
    sendFreedesktop(notice);
  }
}

void GuestNotifier::sendGNotification(const GuestNotice& notice) {
  GObjectPtr<GNotification> notification =
      adopt(g_notification_new(guestNotificationText(notice.player, notice.game).c_str()));
  // The "app." prefix addresses the application's own actions; the action itself is registered
  // without it in the constructor.
  const std::string action = std::string("app.") + actionName;
  g_notification_set_default_action_and_target(notification.get(), action.c_str(), "s", notice.game.c_str());
  // One at a time: a newer guest's takes the place of the last.
  g_application_send_notification(application_, kNotificationId, notification.get());
}

void GuestNotifier::sendFreedesktop(const GuestNotice& notice) {
  // Subscribed once, on the first notification by this route, and before Notify is sent so that no
  // signal about it is missed.
  if (!signals_) {
    signals_ = g_dbus_connection_signal_subscribe(bus_.get(), kServerName, kServerInterface, nullptr, kServerPath,
                                                  nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &GuestNotifier::onServerSignal,
                                                  this, nullptr);
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // The list holds pairs of key and label. The key "default" stands for a click on the
  // notification itself, and onServerSignal() compares against it.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", guestNotificationActionLabel().c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The entry installed (tembrix.desktop), by which servers find the app's name and icon.
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kDesktopEntry));
  const std::string summary = guestNotificationText(notice.player, notice.game);
  // Kept here because the server's signals name only the notification's id, not the game.
  serverGame_ = notice.game;
  // serverId_ is 0 until the server has answered once, which asks for a new notification; later it
  // names the one to replace. g_variant_new() consumes both builders, so they need no clearing,
  // and the last -1 leaves the display time to the server.
  g_dbus_connection_call(bus_.get(), kServerName, kServerPath, kServerInterface, "Notify",
                         g_variant_new("(susssasa{sv}i)", "Tembrix", serverId_, "tembrix", summary.c_str(), "",
                                       &actions, &hints, -1),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, calls_.get(), &GuestNotifier::onNotified,
                         this);
}

void GuestNotifier::onNotified(GObject* bus, GAsyncResult* result, gpointer self) {
  GError* rawError = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &rawError));
  GErrorPtr error(rawError);
  if (Cancellable::cancelled(error.get())) return;
  auto* notifier = static_cast<GuestNotifier*>(self);
  if (!reply) {
    g_warning("the notification of a LAN guest could not be shown: %s", error ? error->message : "no answer");
    return;
  }
  // The id is what later signals are matched against. A token left from the earlier notification
  // is dropped with it; after a failed call both stay as they were.
  g_variant_get(reply.get(), "(u)", &notifier->serverId_);
  notifier->serverToken_.clear();
}

void GuestNotifier::onServerSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                   GVariant* parameters, gpointer self) {
  auto* notifier = static_cast<GuestNotifier*>(self);
  // The subscription names no member, so other signals of the interface arrive too.
  // NotificationClosed, for one, carries two numbers and is turned away here.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  guint32 id = 0;
  const gchar* text = nullptr;
  // With "&s" the text is borrowed from parameters and valid only during this call; the token is
  // therefore stored as a copy.
  g_variant_get(parameters, "(u&s)", &id, &text);
  // The server's signals also concern other programs' notifications, and 0 means that none of ours
  // has been acknowledged yet.
  if (id == 0 || id != notifier->serverId_) return;
  const std::string_view name(signal);
  if (name == "ActivationToken") {
    notifier->serverToken_ = text;
  } else if (name == "ActionInvoked" && std::string_view(text) == "default") {
    // The token arrives in a signal of its own ahead of this one. The exchange empties it, so it
    // is handed on once; a server that sends none leaves it empty.
    notifier->show_(notifier->serverGame_, std::exchange(notifier->serverToken_, {}));
  }
}

void GuestNotifier::onAction(GSimpleAction*, GVariant* parameter, gpointer self) {
  // Anyone on the session bus may activate the app's actions: only a game
  // played over the LAN is shown.
  if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
  const std::string game = g_variant_get_string(parameter, nullptr);
  if (!isGuestNoticeGame(game)) return;
  static_cast<GuestNotifier*>(self)->show_(game, {});
}

}  // namespace tembrix
