// Light, dark or the desktop's own appearance for the whole application.
// WebKit's prefers-color-scheme follows GTK's dark-theme preference.
#pragma once

#include <gio/gio.h>

#include <optional>

#include "common/glib_callbacks.h"
#include "game/best_record.h"

namespace tembrix {

class AppearanceSetter {
 public:
  // Remembers the desktop's preference as GTK has it now, and asks the
  // settings portal for the desktop's colour scheme (and follows its changes).
  AppearanceSetter();
  ~AppearanceSetter();
  AppearanceSetter(const AppearanceSetter&) = delete;
  AppearanceSetter& operator=(const AppearanceSetter&) = delete;

  void apply(Appearance appearance);
  Appearance current() const { return current_; }

 private:
  bool systemPrefersDark();
  void setPreferDark(bool dark);
  void systemPreferenceChanged(std::optional<bool> prefersDark);
  static void onPortalReply(GObject* source, GAsyncResult* result, gpointer self);
  static void onPortalSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer self);

  Appearance current_ = Appearance::System;
  std::optional<bool> systemPrefersDark_;  // unset until read from GTK or the portal
  Cancellable calls_;  // the portal read, cancelled when the setter goes
  GObjectPtr<GDBusConnection> bus_;
  guint portalSubscription_ = 0;
};

}  // namespace tembrix
