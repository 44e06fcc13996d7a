#include "app/tray/menu_popup.h"

#include "app/layer_surface.h"
#include "app/monitor_area.h"
#include "common/glib_callbacks.h"

namespace tembrix {
namespace {

// What an entry's "activate" handler owns: the menu's item lives no longer
// than the menu, which goes before its MenuPopup.
struct ItemAction {
  MenuPopup* popup;
  MenuAction action;
};

}  // namespace

void MenuPopup::onItemActivated(GtkMenuItem*, gpointer data) {
  auto [popup, action] = *static_cast<ItemAction*>(data);
  // Run after the menu has closed and released its grab.
  popup->pendingAction_.reset(addIdle(
      [popup, action] {
        popup->pendingAction_.forget();
        if (popup->activate_) popup->activate_(action);
        return G_SOURCE_REMOVE;
      },
      G_PRIORITY_DEFAULT));
}

MenuPopup::~MenuPopup() {
  if (menu_) gtk_widget_destroy(menu_.get());
  if (anchor_) gtk_widget_destroy(anchor_.get());
}

GtkWindow* MenuPopup::layerAnchor(int x, int y, bool* panelAtTop) {
  if (!anchor_) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    anchor_ = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref_sink(window)));
    initLayerSurface(GTK_WINDOW(window), "tembrix-menu", LayerKeyboard::None);
    // Nothing of it shows: no background, one transparent pixel.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
      gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
    // Carries nothing: it needs no guard.
    g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) {
                       cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                       cairo_paint(cr);
                       return TRUE;
                     }),
                     nullptr);
    gtk_widget_set_size_request(window, 1, 1);
  }
  GtkWindow* window = GTK_WINDOW(anchor_.get());
  // Placed as a popup of one pixel would be: beside the panel, at the click.
  const std::optional<Rect> icon = Rect{x, y, 0, 0};
  GdkMonitor* monitor = monitorAt(gtk_widget_get_display(anchor_.get()), Point{x, y});
  const PopupRequest request = placementRequest(monitor, icon, Size{1, 1}, true);
  const PopupGeometry geometry = placePopup(request);
  applyLayerAnchors(window, monitor, layerAnchors(geometry, request.workArea));
  *panelAtTop = geometry.panelEdge != ScreenEdge::Bottom;
  return window;
}

bool MenuPopup::isOpen() const { return menu_ && gtk_widget_get_visible(menu_.get()); }

void MenuPopup::popupAt(const std::vector<MenuEntry>& entries, int x, int y) {
  if (menu_) gtk_widget_destroy(menu_.get());
  menu_ = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
  accelGroup_ = adopt(gtk_accel_group_new());
  GtkMenu* menu = GTK_MENU(menu_.get());
  gtk_menu_set_accel_group(menu, accelGroup_.get());

  for (const MenuEntry& entry : entries) {
    GtkWidget* item = nullptr;
    if (entry.separator) {
      item = gtk_separator_menu_item_new();
    } else if (entry.checked) {
      item = gtk_check_menu_item_new_with_label(entry.title.c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), *entry.checked);
    } else {
      item = gtk_menu_item_new_with_label(entry.title.c_str());
    }
    gtk_widget_set_sensitive(item, entry.enabled);
    if (!entry.keyEquivalent.empty()) {
      const guint key = gdk_unicode_to_keyval(static_cast<guint32>(entry.keyEquivalent[0]));
      gtk_widget_add_accelerator(item, "activate", accelGroup_.get(), key, GDK_CONTROL_MASK,
                                 GTK_ACCEL_VISIBLE);
    }
    if (!entry.separator && entry.action != MenuAction::None) {
      auto* itemAction = new ItemAction{this, entry.action};
      // Goes with the item, which the menu takes with it (~MenuPopup).
      g_signal_connect_data(item, "activate", G_CALLBACK(&MenuPopup::onItemActivated), itemAction,
                            [](gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); },
                            GConnectFlags(0));
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu_.get());

  if (layerShellAvailable()) {
    bool panelAtTop = true;
    GtkWindow* anchor = layerAnchor(x, y, &panelAtTop);
    gtk_widget_show(GTK_WIDGET(anchor));
    // Ends with the anchor or the menu, whichever goes first.
    g_signal_connect_object(menu, "hide", G_CALLBACK(+[](GtkWidget*, gpointer anchor) {
                              gtk_widget_hide(GTK_WIDGET(anchor));
                            }),
                            anchor, GConnectFlags(0));
    // Away from the panel: down from a top panel, up from a bottom one.
    const GdkRectangle pixel = {0, 0, 1, 1};
    gtk_menu_popup_at_rect(menu, gtk_widget_get_window(GTK_WIDGET(anchor)), &pixel,
                           panelAtTop ? GDK_GRAVITY_SOUTH_WEST : GDK_GRAVITY_NORTH_WEST,
                           panelAtTop ? GDK_GRAVITY_NORTH_WEST : GDK_GRAVITY_SOUTH_WEST, nullptr);
    return;
  }
  GdkWindow* root = gdk_get_default_root_window();
  const GdkRectangle point = {x, y, 1, 1};
  gtk_menu_popup_at_rect(menu, root, &point, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST,
                         nullptr);
}

}  // namespace tembrix
