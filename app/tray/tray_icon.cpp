#include "app/tray/tray_icon.h"

#include <filesystem>

#include "game/resource_location.h"

// GtkStatusIcon is deprecated, but it is the only XEmbed tray icon GTK has.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace tembrix {
namespace {

constexpr const char* kIconName = "tembrix";

std::filesystem::path iconFile(const std::string& themePath) {
  return std::filesystem::path(themePath) / "hicolor" / "scalable" / "apps" / "tembrix.svg";
}

}  // namespace

std::string appIconThemePath() {
  const auto exe = executableFolder();
  for (const auto& candidate : {exe / "resources" / "icons", exe.parent_path() / "share" / "icons"}) {
    std::error_code error;
    if (std::filesystem::exists(iconFile(candidate.string()), error)) return candidate.string();
  }
  return {};
}

TrayIcon::TrayIcon(GDBusConnection* bus, DBusMenu::Build buildMenu, DBusMenu::Activate activateMenu,
                   Callbacks callbacks)
    : callbacks_(std::move(callbacks)) {
  if (!bus) {
    showFallback(true);
    return;
  }
  menu_ = std::make_unique<DBusMenu>(bus, std::move(buildMenu), std::move(activateMenu));
  const std::string themePath = appIconThemePath();
  StatusNotifierItem::Look look{themePath.empty() ? "input-gaming" : kIconName, themePath, "Tembrix"};
  StatusNotifierItem::Callbacks itemCallbacks;
  itemCallbacks.activate = [this](int x, int y) {
    if (callbacks_.activate) callbacks_.activate(Point{x, y}, 0);
  };
  itemCallbacks.contextMenu = [this](int x, int y) {
    if (callbacks_.contextMenu) callbacks_.contextMenu(Point{x, y}, 0);
  };
  itemCallbacks.availabilityChanged = [this](bool shown) { showFallback(!shown); };
  item_ = std::make_unique<StatusNotifierItem>(bus, look, DBusMenu::objectPath, std::move(itemCallbacks));
}

TrayIcon::~TrayIcon() { showFallback(false); }

bool TrayIcon::xembedIconEmbedded() const {
  return statusIcon_ && gtk_status_icon_is_embedded(GTK_STATUS_ICON(statusIcon_));
}

void TrayIcon::showFallback(bool show) {
  if (show == (statusIcon_ != nullptr)) return;
  if (!show) {
    g_signal_handlers_disconnect_matched(statusIcon_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    g_object_unref(statusIcon_);
    statusIcon_ = nullptr;
    return;
  }
  const std::string themePath = appIconThemePath();
  GtkStatusIcon* icon = themePath.empty()
                            ? gtk_status_icon_new_from_icon_name("input-gaming")
                            : gtk_status_icon_new_from_file(iconFile(themePath).c_str());
  gtk_status_icon_set_title(icon, "Tembrix");
  gtk_status_icon_set_tooltip_text(icon, "Tembrix");
  gtk_status_icon_set_name(icon, "tembrix");
  g_signal_connect(icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer self) {
                     auto* tray = static_cast<TrayIcon*>(self);
                     if (tray->callbacks_.activate) {
                       tray->callbacks_.activate(std::nullopt, gtk_get_current_event_time());
                     }
                   }),
                   this);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint time, gpointer self) {
                     auto* tray = static_cast<TrayIcon*>(self);
                     if (tray->callbacks_.contextMenu) tray->callbacks_.contextMenu(std::nullopt, time);
                   }),
                   this);
  gtk_status_icon_set_visible(icon, TRUE);
  statusIcon_ = G_OBJECT(icon);
}

}  // namespace tembrix

G_GNUC_END_IGNORE_DEPRECATIONS
