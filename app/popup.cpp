// Where the popup went is logged as a debug message of this domain
// (G_MESSAGES_DEBUG=Tembrix shows it).
#define G_LOG_DOMAIN "Tembrix"

#include "app/popup.h"

#include "app/present_window.h"

namespace tembrix {
namespace {

constexpr auto kFocusLossDebounce = std::chrono::milliseconds(150);

Rect toRect(const GdkRectangle& area) { return {area.x, area.y, area.width, area.height}; }

// The monitor that holds the point, else the primary (or first) one.
GdkMonitor* monitorFor(GdkDisplay* display, const std::optional<Point>& point) {
  if (point) {
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, point->x, point->y)) return monitor;
  }
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

}  // namespace

Popup::Popup(Size preferred) : preferred_(preferred) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref_sink(window)));
  GtkWindow* gtkWindow = GTK_WINDOW(window);
  gtk_window_set_title(gtkWindow, "Tembrix");
  gtk_window_set_role(gtkWindow, "tembrix-popup");
  gtk_window_set_decorated(gtkWindow, FALSE);
  gtk_window_set_skip_taskbar_hint(gtkWindow, TRUE);
  gtk_window_set_skip_pager_hint(gtkWindow, TRUE);
  gtk_window_set_keep_above(gtkWindow, TRUE);
  gtk_window_set_type_hint(gtkWindow, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_default_size(gtkWindow, preferred_.width, preferred_.height);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(&Popup::onActiveChanged), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(&Popup::onDeleteEvent), this);
}

Popup::~Popup() {
  g_signal_handlers_disconnect_matched(window_.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                       this);
  setContent(nullptr);
  gtk_widget_destroy(window_.get());
}

void Popup::setContent(GtkWidget* child) {
  if (GtkWidget* current = content()) gtk_container_remove(GTK_CONTAINER(window_.get()), current);
  if (child) {
    gtk_container_add(GTK_CONTAINER(window_.get()), child);
    gtk_widget_show(child);
  }
}

GtkWidget* Popup::content() const { return gtk_bin_get_child(GTK_BIN(window_.get())); }

PopupGeometry Popup::geometryFor(const std::optional<Rect>& icon) const {
  PopupRequest request;
  request.icon = icon;
  request.preferred = preferred_;
  GdkDisplay* display = gtk_widget_get_display(window_.get());
  std::optional<Point> iconCentre;
  if (icon) iconCentre = Point{icon->x + icon->width / 2, icon->y + icon->height / 2};
  if (GdkMonitor* monitor = monitorFor(display, iconCentre)) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    request.monitor = toRect(area);
    gdk_monitor_get_workarea(monitor, &area);
    request.workArea = toRect(area);
  } else {
    request.monitor = request.workArea = {0, 0, preferred_.width, preferred_.height};
  }
  return placePopup(request);
}

void Popup::moveTo(const Rect& frame) {
  GtkWindow* window = GTK_WINDOW(window_.get());
  // A fixed size, whatever size the content had in another window.
  GdkGeometry size{};
  size.min_width = size.max_width = frame.width;
  size.min_height = size.max_height = frame.height;
  gtk_window_set_geometry_hints(window, nullptr, &size,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_resize(window, frame.width, frame.height);
  gtk_window_move(window, frame.x, frame.y);
}

void Popup::showAt(std::optional<Rect> icon, guint32 time, const std::string& activationToken) {
  if (icon) icon_ = icon;
  geometry_ = geometryFor(icon_);
  g_debug("popup at %d,%d, %dx%d%s", geometry_.frame.x, geometry_.frame.y, geometry_.frame.width,
          geometry_.frame.height, geometry_.atCorner ? " (panel corner)" : "");
  moveTo(geometry_.frame);
  focusLossClose_.reset();
  presentWindow(window(), time, activationToken);
  if (onShown) onShown();
}

void Popup::close() {
  wasActive_ = false;
  gtk_widget_hide(window_.get());
}

bool Popup::isShown() const { return gtk_widget_get_visible(window_.get()); }

bool Popup::justClosedByFocusLoss() const {
  return focusLossClose_ && std::chrono::steady_clock::now() - *focusLossClose_ < kFocusLossDebounce;
}

void Popup::onActiveChanged(GObject*, GParamSpec*, gpointer self) {
  auto* popup = static_cast<Popup*>(self);
  const bool active = gtk_window_is_active(popup->window());
  if (active) {
    popup->wasActive_ = true;
    return;
  }
  if (!popup->wasActive_ || !popup->isShown()) return;
  popup->close();
  popup->focusLossClose_ = std::chrono::steady_clock::now();
}

gboolean Popup::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<Popup*>(self)->close();
  return TRUE;  // kept for the next click
}

}  // namespace tembrix
