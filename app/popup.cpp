// Where the popup went is logged as a debug message of this domain
// (G_MESSAGES_DEBUG=Tembrix shows it).
#define G_LOG_DOMAIN "Tembrix"

#include "app/popup.h"

#include "app/layer_surface.h"
#include "app/monitor_area.h"
#include "app/present_window.h"

namespace tembrix {
namespace {

constexpr auto kFocusLossDebounce = std::chrono::milliseconds(150);
// One move back is enough for a window manager that mapped the window where
// it was made; one that keeps it out of a panel's strip would only do that again.
constexpr int kPlacementRetries = 1;

// On demand: the compositor gives the keyboard when the popup maps and takes
// it when another window is clicked. sway (1.9 to 1.12 at least) takes it
// back from an on-demand surface whenever it arranges its layers, right after
// the popup maps among them, and hands it to the window that had it: the
// popup hid at once whenever a window had the keyboard. Exclusive there: sway
// keeps the keyboard on the popup, and a click in another window (or a key
// that focuses one) still moves sway's focus to it and back at once, a loss
// that hides the popup as before.
LayerKeyboard popupKeyboard() {
  const char* sway = g_getenv("SWAYSOCK");
  return sway && *sway ? LayerKeyboard::Exclusive : LayerKeyboard::OnDemand;
}

}  // namespace

Popup::Popup(Size preferred) : preferred_(preferred), layer_(layerShellAvailable()) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref_sink(window)));
  GtkWindow* gtkWindow = GTK_WINDOW(window);
  if (layer_) initLayerSurface(gtkWindow, "tembrix", popupKeyboard());
  gtk_window_set_title(gtkWindow, "Tembrix");
  gtk_window_set_role(gtkWindow, "tembrix-popup");
  gtk_window_set_decorated(gtkWindow, FALSE);
  gtk_window_set_skip_taskbar_hint(gtkWindow, TRUE);
  gtk_window_set_skip_pager_hint(gtkWindow, TRUE);
  gtk_window_set_keep_above(gtkWindow, TRUE);
  gtk_window_set_type_hint(gtkWindow, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_default_size(gtkWindow, preferred_.width, preferred_.height);
  signals_.push_back(connectSignal(window, "notify::is-active", G_CALLBACK(&Popup::onActiveChanged), this));
  signals_.push_back(connectSignal(window, "delete-event", G_CALLBACK(&Popup::onDeleteEvent), this));
  for (const char* signal : {"map-event", "unmap-event", "configure-event"}) {
    signals_.push_back(connectSignal(window, signal, G_CALLBACK(&Popup::onMapOrConfigure), this));
  }
}

Popup::~Popup() {
  // Before the window goes: destroying it hides (unmaps) it.
  signals_.clear();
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

void Popup::fixSize(const Rect& frame) {
  GtkWindow* window = GTK_WINDOW(window_.get());
  // A fixed size, whatever size the content had in another window.
  GdkGeometry size{};
  size.min_width = size.max_width = frame.width;
  size.min_height = size.max_height = frame.height;
  gtk_window_set_geometry_hints(window, nullptr, &size,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_resize(window, frame.width, frame.height);
}

void Popup::moveTo(const Rect& frame) {
  fixSize(frame);
  GtkWidget* widget = window_.get();
  gtk_window_move(GTK_WINDOW(widget), frame.x, frame.y);
  if (gtk_widget_get_mapped(widget)) return;
  // The window's own geometry right before it maps, not only the position
  // GTK asks for while mapping it: a window manager that handles the map
  // first takes the window where it was made (0, 0) for a placed position.
  gtk_widget_realize(widget);
  gdk_window_move_resize(gtk_widget_get_window(widget), frame.x, frame.y, frame.width, frame.height);
  placementRetries_ = kPlacementRetries;
}

void Popup::anchorTo(const PopupGeometry& geometry, const Rect& workArea, GdkMonitor* monitor) {
  fixSize(geometry.frame);
  // A layer surface is as large as the window's size request: without one
  // gtk-layer-shell sizes it from the content and GTK never draws it.
  gtk_widget_set_size_request(window_.get(), geometry.frame.width, geometry.frame.height);
  applyLayerAnchors(window(), monitor, layerAnchors(geometry, workArea));
}

void Popup::setPreferredSize(Size preferred) {
  if (preferred == preferred_) return;
  preferred_ = preferred;
  gtk_window_set_default_size(window(), preferred_.width, preferred_.height);
  if (isShown()) place();
}

void Popup::place() {
  GdkMonitor* monitor = monitorAt(gtk_widget_get_display(window_.get()), iconCentre(icon_));
  const PopupRequest request = placementRequest(monitor, icon_, preferred_, layer_);
  geometry_ = placePopup(request);
  g_debug("popup at %d,%d, %dx%d%s%s", geometry_.frame.x, geometry_.frame.y, geometry_.frame.width,
          geometry_.frame.height, geometry_.atCorner ? " (panel corner)" : "", layer_ ? " (layer shell)" : "");
  if (layer_) {
    anchorTo(geometry_, request.workArea, monitor);
  } else {
    moveTo(geometry_.frame);
  }
}

void Popup::showAt(std::optional<Rect> icon, guint32 time, const std::string& activationToken) {
  if (icon) icon_ = icon;
  place();
  focusLossClose_.reset();
  presentWindow(window(), time, activationToken);
  if (onShown) onShown();
}

void Popup::close() {
  wasActive_ = false;
  placementRetries_ = 0;
  gtk_widget_hide(window_.get());
}

bool Popup::isShown() const { return gtk_widget_get_visible(window_.get()); }

bool Popup::pointerInside() const {
  GdkWindow* own = gtk_widget_get_window(window_.get());
  GdkSeat* seat = own ? gdk_display_get_default_seat(gdk_window_get_display(own)) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkWindow* under = pointer ? gdk_device_get_window_at_position(pointer, nullptr, nullptr) : nullptr;
  return under && gdk_window_get_toplevel(under) == own;
}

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
  // sway 1.10 takes the keyboard from a layer surface and hands it back at
  // once on a click into it, before the click: no loss of the focus.
  if (popup->layer_ && popup->pointerInside()) {
    g_debug("popup lost the keyboard with the pointer on it: kept");
    return;
  }
  g_debug("popup lost the keyboard: hidden");
  popup->close();
  popup->focusLossClose_ = std::chrono::steady_clock::now();
}

gboolean Popup::onMapOrConfigure(GtkWidget* widget, GdkEvent* event, gpointer self) {
  auto* popup = static_cast<Popup*>(self);
  // Until the server has mapped the window, its place is the one it was
  // made with, whatever the window manager is about to do.
  if (event->type == GDK_MAP || event->type == GDK_UNMAP) popup->serverMapped_ = event->type == GDK_MAP;
  if (popup->placementRetries_ <= 0 || popup->layer_ || !popup->serverMapped_) return FALSE;
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
  const Rect& frame = popup->geometry_.frame;
  if (x == frame.x && y == frame.y) {
    popup->placementRetries_ = 0;  // where it belongs: the window manager may place it from now on
    return FALSE;
  }
  --popup->placementRetries_;
  g_debug("popup mapped at %d,%d instead of %d,%d: moved back", x, y, frame.x, frame.y);
  gtk_window_move(popup->window(), frame.x, frame.y);
  return FALSE;
}

gboolean Popup::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<Popup*>(self)->close();
  return TRUE;  // kept for the next click
}

}  // namespace tembrix
