// Tells the player of a LAN guest with a desktop notification; its default
// action shows the game the guest came to play. The only notification the app
// posts, and no more than one in ten seconds.
//
// GNotification carries it wherever the desktop can take it. GLib hands it to
// org.gtk.Notifications when that name is on the bus (GNOME Shell), and the
// Shell takes notifications there only from an app whose desktop entry is
// named by the application id; without such an entry (the build tree, an
// install whose entry has another name) the notification goes straight to
// org.freedesktop.Notifications instead, which every notification server
// offers, GNOME Shell's too.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "app/guest_notification.h"
#include "common/glib_callbacks.h"
#include "game/guest_notice.h"

namespace tembrix {

class GuestNotifier {
 public:
  // Shows `game` (one of guestNoticeGames), with the activation token the
  // notification server gave for it, or none.
  using Show = std::function<void(const std::string& game, const std::string& activationToken)>;

  // The name of the application's action that the notification activates.
  static constexpr const char* actionName = "show-lan-game";

  GuestNotifier(GApplication* application, Show show,
                NotificationRateLimit limit = NotificationRateLimit());
  ~GuestNotifier();
  GuestNotifier(const GuestNotifier&) = delete;
  GuestNotifier& operator=(const GuestNotifier&) = delete;

  void notify(const GuestNotice& notice);

 private:
  enum class Route { Unknown, Deciding, GNotification, Freedesktop };

  void decideRoute();
  static void onNameOwnerAnswer(GObject* bus, GAsyncResult* result, gpointer self);
  void send(const GuestNotice& notice);
  void sendGNotification(const GuestNotice& notice);
  void sendFreedesktop(const GuestNotice& notice);
  static void onNotified(GObject* bus, GAsyncResult* result, gpointer self);
  static void onServerSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                             GVariant* parameters, gpointer self);
  static void onAction(GSimpleAction*, GVariant* parameter, gpointer self);

  GApplication* application_;
  Show show_;
  NotificationRateLimit limit_;
  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GSimpleAction> action_;
  SignalConnection actionActivated_;
  Route route_ = Route::Unknown;
  std::optional<GuestNotice> waiting_;  // the notice that came while the route was being decided
  Cancellable calls_;
  guint signals_ = 0;
  // The notification on org.freedesktop.Notifications: a new one replaces it.
  guint32 serverId_ = 0;
  std::string serverGame_;
  std::string serverToken_;
};

}  // namespace tembrix
