#include "app/popup.h"

#include "app/layer_surface.h"
#include "app/x11_time.h"

namespace tembrix {
namespace {

constexpr auto kFocusLossDebounce = std::chrono::milliseconds(150);

Rect workAreaAt(GdkDisplay* display, Point point) {
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, point.x, point.y);
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return {0, 0, 1 << 15, 1 << 15};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

}  // namespace

Popup::Popup(int width, int height) : width_(width), height_(height), layer_(layerShellAvailable()) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref_sink(window)));
  GtkWindow* gtkWindow = GTK_WINDOW(window);
  // Keyboard on demand: the compositor gives it when the popup maps and takes
  // it when another window is clicked; that loss hides the popup as on X11.
  if (layer_) initLayerSurface(gtkWindow, "tembrix", LayerKeyboard::OnDemand);
  gtk_window_set_title(gtkWindow, "Tembrix");
  gtk_window_set_decorated(gtkWindow, FALSE);
  // A layer surface takes the window's size, which the geometry hints fix
  // at each showing; a window that is not resizable would take its
  // content's natural size instead (the detached window's, after an attach).
  gtk_window_set_resizable(gtkWindow, layer_);
  gtk_window_set_skip_taskbar_hint(gtkWindow, TRUE);
  gtk_window_set_skip_pager_hint(gtkWindow, TRUE);
  gtk_window_set_keep_above(gtkWindow, TRUE);
  gtk_window_set_type_hint(gtkWindow, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_default_size(gtkWindow, width_, height_);
  gtk_widget_set_size_request(window, width_, height_);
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

void Popup::showAt(std::optional<Point> click, guint32 time) {
  GtkWidget* window = window_.get();
  GdkDisplay* display = gtk_widget_get_display(window);
  Point at;
  if (click && (click->x != 0 || click->y != 0)) anchor_ = *click;
  if (layer_) {
    placeOnLayer(display);
    present(time);
    return;
  }
  if (anchor_) {
    at = *anchor_;  // under the icon, where the last click was
  } else {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer) gdk_device_get_position(pointer, nullptr, &at.x, &at.y);
  }
  const Point corner = placePopup(at, width_, height_, workAreaAt(display, at));
  gtk_window_move(GTK_WINDOW(window), corner.x, corner.y);
  present(time);
}

void Popup::placeOnLayer(GdkDisplay* display) {
  GdkMonitor* monitor = monitorAt(display, anchor_);
  const LayerPlacement placement = placeLayerSurface(anchor_, width_, height_, monitorGeometry(monitor));
  // On a short output the popup is shorter than asked; and never larger than
  // asked, whatever size the content had in the detached window.
  gtk_widget_set_size_request(window_.get(), width_, placement.height);
  if (GtkWidget* child = content()) gtk_widget_set_size_request(child, width_, placement.height);
  GdkGeometry size{};
  size.min_width = size.max_width = width_;
  size.min_height = size.max_height = placement.height;
  gtk_window_set_geometry_hints(window(), nullptr, &size,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_resize(window(), width_, placement.height);
  applyLayerPlacement(window(), monitor, placement);
}

void Popup::present(guint32 time) {
  GtkWidget* window = window_.get();
  gtk_widget_realize(window);
  focusLossClose_.reset();
  gtk_widget_show(window);
  gtk_window_present_with_time(GTK_WINDOW(window), time ? time : presentationTime(window));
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
