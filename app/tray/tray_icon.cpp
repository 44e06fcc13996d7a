// How a host's point was read is logged as a debug message of this domain
// (G_MESSAGES_DEBUG=Tembrix shows it).
#define G_LOG_DOMAIN "Tembrix"

#include "app/tray/tray_icon.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <filesystem>

#include "app/host_point.h"
#include "common/executable_folder.h"
#include "common/glib_callbacks.h"

// GtkStatusIcon is deprecated, but it is the only XEmbed tray icon GTK has.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace tembrix {
namespace {

constexpr const char* kIconName = "tembrix";
constexpr auto kRepeatedActivation = std::chrono::milliseconds(40);

// The scalable icon doubles as the test for a usable theme folder in appIconThemePath and as the
// file the XEmbed icon loads.
std::filesystem::path iconFile(const std::string& themePath) {
  return std::filesystem::path(themePath) / "hicolor" / "scalable" / "apps" / "tembrix.svg";
}

// The sizes hosts ask for, from a 16 px panel to a 64 px one at scale 2.
constexpr int kPixmapSizes[] = {16, 22, 24, 32, 48, 64, 128};

// The icon's pixels at each size drawn for it beside the scalable icon. A
// size that cannot be read is left out: hosts pick the nearest one.
std::vector<IconPixmap> iconPixmaps(const std::string& themePath) {
  std::vector<IconPixmap> pixmaps;
  for (const int size : kPixmapSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const auto file = std::filesystem::path(themePath) / "hicolor" / folder / "apps" / "tembrix.png";
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(file.c_str(), nullptr));
    // Only 8-bit samples go on to the byte-wise conversion below; a missing or undecodable file
    // gives a null pixbuf and skips just that size.
    if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8) continue;
    // The rowstride is passed along with the width because a pixbuf may pad its rows, and the
    // channel count because a PNG without alpha has three channels instead of four.
    IconPixmap pixmap = iconPixmapFromRgba(gdk_pixbuf_read_pixels(pixbuf.get()), gdk_pixbuf_get_width(pixbuf.get()),
                                           gdk_pixbuf_get_height(pixbuf.get()),
                                           gdk_pixbuf_get_rowstride(pixbuf.get()),
                                           gdk_pixbuf_get_n_channels(pixbuf.get()));
    if (!pixmap.argb.empty()) pixmaps.push_back(std::move(pixmap));
  }
  return pixmaps;
}

}  // namespace

std::string appIconThemePath() {
  const auto exe = executableFolder();
  // The folder beside the executable wins over the shared one: with the executable in /opt/x/bin,
  // /opt/x/bin/resources/icons is tried first, then /opt/x/share/icons.
  for (const auto& candidate : {exe / "resources" / "icons", exe.parent_path() / "share" / "icons"}) {
    std::error_code error;
    // The overload with an error code does not throw, so a folder that cannot be examined counts
    // as one without the icon.
    if (std::filesystem::exists(iconFile(candidate.string()), error)) return candidate.string();
  }
  return {};
}

std::optional<Point> hostPointInGdk(int x, int y) {
  // Hosts that know no position send 0, 0.
  if (x == 0 && y == 0) return std::nullopt;
  GdkDisplay* display = gdk_display_get_default();
  // Without a display there are no monitors or scale to judge by, so the point passes through
  // unchanged.
  if (!display) return Point{x, y};
  HostPointContext context;
  for (int i = 0, count = gdk_display_get_n_monitors(display); i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    context.monitors.push_back({area.x, area.y, area.width, area.height});
    // One scale stands for the whole layout, the largest found: monitors at 1 and 2 give 2.
    context.scale = std::max(context.scale, gdk_monitor_get_scale_factor(monitor));
  }
  // On X11 the pointer is where the click that made the call happened; under
  // Wayland GDK only knows it over the app's own surfaces.
  if (GDK_IS_X11_DISPLAY(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display))) {
      int pointerX = 0;
      int pointerY = 0;
      gdk_device_get_position(pointer, nullptr, &pointerX, &pointerY);
      // The pointer stays unset on other displays or without a pointer device, so hostPointToGdk
      // has to work from the monitors and scale alone.
      context.pointer = Point{pointerX, pointerY};
    }
  }
  const Point point = hostPointToGdk({x, y}, context);
  g_debug("host point %d,%d (scale %d, pointer %s%d,%d) read as %s: %d,%d", x, y, context.scale,
          context.pointer ? "" : "unknown ", context.pointer ? context.pointer->x : 0,
          context.pointer ? context.pointer->y : 0,
          hostPointUnits({x, y}, context) == HostPointUnits::GdkUnits ? "GDK units" : "device pixels",
          point.x, point.y);
  return point;
}

TrayIcon::TrayIcon(GDBusConnection* bus, DBusMenu::Build buildMenu, DBusMenu::Activate activateMenu,
                   Callbacks callbacks)
    : callbacks_(std::move(callbacks)) {
  xembedTray_ = std::make_unique<XEmbedTrayWatch>([this](bool) { reportHosts(); });
  if (!bus) {
    showFallback(true);
    return;
  }
  menu_ = std::make_unique<DBusMenu>(bus, std::move(buildMenu), std::move(activateMenu));
  const std::string themePath = appIconThemePath();
  StatusNotifierItem::Look look{themePath.empty() ? "input-gaming" : kIconName, themePath, "Tembrix", {}};
  if (!themePath.empty()) look.iconPixmaps = [themePath] { return iconPixmaps(themePath); };
  StatusNotifierItem::Callbacks itemCallbacks;
  itemCallbacks.activate = [this](int x, int y) {
    if (!callbacks_.activate) return;
    // waybar activates the item on each button press GTK reports, and GTK
    // reports a second click soon after a first twice (a press, then a
    // double-click press): that one click would open the popup and close it
    // again. No hand clicks twice within this time.
    const auto now = std::chrono::steady_clock::now();
    const bool repeated = lastActivation_ && now - *lastActivation_ < kRepeatedActivation;
    lastActivation_ = now;
    if (repeated) {
      g_debug("a second activation at once: the same click, left alone");
      return;
    }
    const auto point = hostPointInGdk(x, y);
    callbacks_.activate(point ? std::optional<Rect>(Rect{point->x, point->y, 0, 0}) : std::nullopt, 0);
  };
  itemCallbacks.contextMenu = [this](int x, int y) {
    if (callbacks_.contextMenu) callbacks_.contextMenu(hostPointInGdk(x, y), 0);
  };
  itemCallbacks.activationToken = [this](const std::string& token) {
    if (callbacks_.activationToken) callbacks_.activationToken(token);
  };
  itemCallbacks.availabilityChanged = [this](bool shown) {
    showFallback(!shown);
    reportHosts();
  };
  item_ = std::make_unique<StatusNotifierItem>(bus, look, DBusMenu::objectPath, std::move(itemCallbacks));
}

// statusIcon_ is a raw owning pointer, so its reference has to be dropped here; when no icon is up
// the call does nothing.
TrayIcon::~TrayIcon() { showFallback(false); }

TrayHosts TrayIcon::hosts() const {
  TrayHosts hosts;
  // No item means a definite no, while an existing item may still answer with an empty optional,
  // meaning not known yet.
  hosts.statusNotifierHost = item_ ? item_->hostState() : std::optional<bool>(false);
  hosts.xembedTray = xembedTray_ && xembedTray_->present();
  return hosts;
}

void TrayIcon::reportHosts() {
  if (callbacks_.hostsChanged) callbacks_.hostsChanged(hosts());
}

std::optional<Rect> TrayIcon::xembedIconArea() const {
  GdkRectangle area{};
  if (!statusIcon_ || !gtk_status_icon_get_geometry(GTK_STATUS_ICON(statusIcon_), nullptr, &area, nullptr)) {
    return std::nullopt;
  }
  // GTK can report an area before the icon has been given any room; an empty one is treated as
  // unknown so that nothing is placed against it.
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return Rect{area.x, area.y, area.width, area.height};
}

bool TrayIcon::xembedIconEmbedded() const {
  return statusIcon_ && gtk_status_icon_is_embedded(GTK_STATUS_ICON(statusIcon_));
}

void TrayIcon::showFallback(bool show) {
  // Asking for the state already in force does nothing, so repeated reports neither leak a second
  // icon nor release one twice.
  if (show == (statusIcon_ != nullptr)) return;
  if (!show) {
    // The handlers hold a plain pointer to this object, so they are cut off before the reference
    // goes, in case something else still keeps the icon alive.
    iconActivated_.disconnect();
    iconMenu_.disconnect();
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
  // The handler is a captureless lambda turned into a plain C function, so the object reaches it
  // through the user data pointer.
  iconActivated_ = connectSignal(icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer self) {
                                   auto* tray = static_cast<TrayIcon*>(self);
                                   if (tray->callbacks_.activate) {
                                     tray->callbacks_.activate(tray->xembedIconArea(), gtk_get_current_event_time());
                                   }
                                 }),
                                 this);
  iconMenu_ = connectSignal(icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint time, gpointer self) {
                              auto* tray = static_cast<TrayIcon*>(self);
                              // No point is passed, which places the menu at the pointer; the
                              // event's time goes along.
                              if (tray->callbacks_.contextMenu) tray->callbacks_.contextMenu(std::nullopt, time);
                            }),
                            this);
  gtk_status_icon_set_visible(icon, TRUE);
  // A GtkStatusIcon is a plain GObject without a floating reference, so the one from its
  // constructor is owned here until showFallback(false) releases it.
  statusIcon_ = G_OBJECT(icon);
}

}  // namespace tembrix

G_GNUC_END_IGNORE_DEPRECATIONS
