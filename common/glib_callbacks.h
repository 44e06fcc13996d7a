// Guarding callbacks that may outlive the object they call back: one idiom.
//
// An object that hands GLib a callback carrying `this` keeps, as a member, a
// guard that takes the callback back in its destructor. Then no callback can
// run once its owner is gone, whatever ends first:
//
//   class Owner {
//     ...
//     SignalConnection activeChanged_;  // a handler on an object we do not own
//     SourceId timer_;                  // a timeout, idle or watch
//     Cancellable calls_;               // our asynchronous calls
//   };
//
// SourceId and SignalConnection are in common/glib_ptr.h, included here.
//
// Signals. Connect with connectSignal(), which returns the connection:
//   activeChanged_ = connectSignal(window, "notify::is-active", G_CALLBACK(&Owner::onActive), this);
// Its destructor disconnects the handler; an instance that dies first only
// clears the guard (it holds a weak pointer). Assigning a new connection
// disconnects the old one; disconnect() ends it early, alone: never
// disconnect by data or by function, which takes the object's other
// handlers with it. Handlers on the owner's own widgets get guards too:
// destroying a widget emits signals (unmap...), so the owner disconnects them
// before it destroys the widget in its destructor.
//
// Sources. Keep the id in a SourceId; its destructor removes the source:
//   timer_.reset(addTimeout(std::chrono::seconds(10), [this] {
//     timer_.forget();  // the source ends itself by returning G_SOURCE_REMOVE
//     ...
//     return G_SOURCE_REMOVE;
//   }));
// addTimeout() and addIdle() take any callable; it is freed by the source's
// destroy-notify when the source ends either way.
//
// Asynchronous calls. Pass calls_.get() as the call's GCancellable and
// `this` as its user data. The owner's destructor cancels them; the reply
// still comes, with G_IO_ERROR_CANCELLED, so the reply handler looks at the
// error first and touches nothing of the owner when Cancellable::cancelled():
//   static void onReply(GObject* source, GAsyncResult* result, gpointer self) {
//     GError* error = nullptr;
//     GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
//     if (Cancellable::cancelled(error)) { g_error_free(error); return; }  // the owner is gone
//     static_cast<Owner*>(self)->...;
//   }
// (GTask-based calls report the cancellation even when the result was
// already in, so the check is enough.)
//
// D-Bus ids go the same way: the owner that subscribes to a signal
// (g_dbus_connection_signal_subscribe) or watches a name (g_bus_watch_name)
// ends it in its destructor (unsubscribe with the connection it keeps,
// g_bus_unwatch_name), and its pending calls take its Cancellable.
//
// Wherever GLib takes a GDestroyNotify or GClosureNotify with user data, pass
// one for data the callback owns (connectSignal's `destroyData`, the
// callables above); `this` needs none.
//
// Callbacks that are not GLib's (std::function handlers of our own classes)
// cannot be taken back: they hold a watch of the owner's LifetimeToken
// instead (common/lifetime_token.h).
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <utility>

#include "common/glib_ptr.h"

namespace tembrix {

// Connects `handler` to `signal` of `instance` and returns the guard.
// `destroyData` frees `data` when the handler goes, if the handler owns it.
inline SignalConnection connectSignal(gpointer instance, const char* signal, GCallback handler, gpointer data,
                                      GClosureNotify destroyData = nullptr,
                                      GConnectFlags flags = static_cast<GConnectFlags>(0)) {
  return SignalConnection(instance, g_signal_connect_data(instance, signal, handler, data, destroyData, flags));
}

// The GCancellable of an owner's asynchronous calls, cancelled when the owner goes.
class Cancellable {
 public:
  Cancellable() : cancellable_(g_cancellable_new()) {}
  Cancellable(const Cancellable&) = delete;
  Cancellable& operator=(const Cancellable&) = delete;
  ~Cancellable() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }

  GCancellable* get() const { return cancellable_; }
  // Cancels the calls made so far; later calls run on.
  void cancelAll() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    cancellable_ = g_cancellable_new();
  }
  // For a reply handler: the call was cancelled, and its owner may be gone.
  static bool cancelled(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

 private:
  GCancellable* cancellable_;
};

namespace detail {
using SourceCallable = std::function<gboolean()>;
inline gboolean runSourceCallable(gpointer callable) { return (*static_cast<SourceCallable*>(callable))(); }
inline void freeSourceCallable(gpointer callable) { delete static_cast<SourceCallable*>(callable); }
}  // namespace detail

// A timeout running `callable` (returning G_SOURCE_CONTINUE or
// G_SOURCE_REMOVE); the callable is freed when the source ends. Keep the id
// in a SourceId.
inline guint addTimeout(std::chrono::milliseconds interval, detail::SourceCallable callable,
                        int priority = G_PRIORITY_DEFAULT) {
  return g_timeout_add_full(priority, static_cast<guint>(interval.count()), &detail::runSourceCallable,
                            new detail::SourceCallable(std::move(callable)), &detail::freeSourceCallable);
}

// The same, whole seconds (the system may group these wake-ups).
inline guint addTimeoutSeconds(std::chrono::seconds interval, detail::SourceCallable callable,
                               int priority = G_PRIORITY_DEFAULT) {
  return g_timeout_add_seconds_full(priority, static_cast<guint>(interval.count()), &detail::runSourceCallable,
                                    new detail::SourceCallable(std::move(callable)), &detail::freeSourceCallable);
}

// An idle callback, as addTimeout.
inline guint addIdle(detail::SourceCallable callable, int priority = G_PRIORITY_DEFAULT_IDLE) {
  return g_idle_add_full(priority, &detail::runSourceCallable, new detail::SourceCallable(std::move(callable)),
                         &detail::freeSourceCallable);
}

}  // namespace tembrix
