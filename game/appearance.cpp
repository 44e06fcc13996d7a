#include "game/appearance.h"

#include <gtk/gtk.h>

namespace tembrix {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";

// The portal's colour scheme: 0 no preference, 1 prefer dark, 2 prefer light.
std::optional<bool> prefersDarkFromScheme(GVariant* value) {
  if (!value) return std::nullopt;
  // Read() answers with the value wrapped once more than SettingChanged does.
  GVariantPtr current(g_variant_ref(value));
  while (g_variant_is_of_type(current.get(), G_VARIANT_TYPE_VARIANT)) {
    current.reset(g_variant_get_variant(current.get()));
  }
  if (!g_variant_is_of_type(current.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(current.get()) == 1;
}

}  // namespace

AppearanceSetter::AppearanceSetter() {
  bus_ = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus_) return;
  portalSubscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortalName, kSettingsInterface, "SettingChanged", kPortalPath,
      "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_NONE, &AppearanceSetter::onPortalSignal,
      this, nullptr);
  // Without a portal the call fails at once and GTK's value stands.
  g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kSettingsInterface, "Read",
                         g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000,
                         calls_.get(), &AppearanceSetter::onPortalReply, this);
}

AppearanceSetter::~AppearanceSetter() {
  if (bus_ && portalSubscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), portalSubscription_);
}

void AppearanceSetter::onPortalReply(GObject* source, GAsyncResult* result, gpointer self) {
  GError* rawError = nullptr;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &rawError));
  GErrorPtr error(rawError);
  if (Cancellable::cancelled(error.get())) return;  // the setter is gone
  if (!reply) return;  // no portal
  GVariant* value = nullptr;
  g_variant_get(reply.get(), "(v)", &value);
  GVariantPtr owned(value);
  static_cast<AppearanceSetter*>(self)->systemPreferenceChanged(prefersDarkFromScheme(value));
}

void AppearanceSetter::onPortalSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar*, GVariant* parameters, gpointer self) {
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  GVariantPtr owned(value);
  if (g_strcmp0(key, "color-scheme") != 0) return;
  static_cast<AppearanceSetter*>(self)->systemPreferenceChanged(prefersDarkFromScheme(value));
}

void AppearanceSetter::systemPreferenceChanged(std::optional<bool> prefersDark) {
  if (!prefersDark) return;
  systemPrefersDark_ = *prefersDark;
  if (current_ == Appearance::System) setPreferDark(*systemPrefersDark_);
}

void AppearanceSetter::apply(Appearance appearance) {
  current_ = appearance;
  switch (appearance) {
    case Appearance::Light: setPreferDark(false); break;
    case Appearance::Dark: setPreferDark(true); break;
    case Appearance::System: setPreferDark(systemPrefersDark()); break;
  }
}

bool AppearanceSetter::systemPrefersDark() {
  // GTK's value as the desktop set it, read on first need rather than at
  // start: GTK loads its theme when its settings are first read.
  if (!systemPrefersDark_) {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    systemPrefersDark_ = dark;
  }
  return *systemPrefersDark_;
}

void AppearanceSetter::setPreferDark(bool dark) {
  systemPrefersDark();  // the desktop's value, before it is overwritten
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE,
               nullptr);
}

}  // namespace tembrix
