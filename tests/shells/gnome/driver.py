"""GNOME Shell 43 on Wayland (scripts/shells/gnome.sh), run with
--unsafe-mode: a Clutter virtual pointer and keyboard made through
org.gnome.Shell.Eval give real input events, and org.gnome.Shell.Screenshot
reads the screen. The AppIndicator extension draws the item in the top bar;
a single click there opens the extension's rendering of the item's menu, a
double click activates the item."""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "shells"))
from gi.repository import Gio, GLib  # noqa: E402

from gnome_eval import evaluate  # noqa: E402
from image import Image, Rect  # noqa: E402
from shelltest import ARTIFACTS, Shell  # noqa: E402

# One virtual pointer and keyboard for the session, kept on `global`.
_DEVICES = """
const Clutter = imports.gi.Clutter;
if (!global.__tembrixPointer) {
  const seat = Clutter.get_default_backend().get_default_seat();
  global.__tembrixPointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
  global.__tembrixKeyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
}
const now = () => imports.gi.GLib.get_monotonic_time();
"""

# The extension's button for this app's item (its Id is "tembrix").
_ITEM = """
const item = Object.entries(Main.panel.statusArea)
  .filter(([key, actor]) => key.startsWith('appindicator-') && actor._indicator &&
          actor._indicator.id === 'tembrix').map(([key, actor]) => actor)[0];
"""


MODIFIERS = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L", "super": "Super_L"}


def js(expression):
    ok, result = evaluate(expression)
    if not ok:
        raise RuntimeError("GNOME Shell could not evaluate %r: %s" % (expression, result))
    return result


def actor_rect(actor_expression):
    """JS that gives an actor's rectangle on the stage as [x, y, width, height]."""
    return ("(() => { const a = %s; const [x, y] = a.get_transformed_position();"
            " const [w, h] = a.get_transformed_size(); return [x, y, w, h].map(Math.round); })()"
            % actor_expression)


class Driver(Shell):
    name = "gnome"
    open_clicks = 2

    def screenshot(self):
        path = tempfile.mktemp(suffix=".png", dir=ARTIFACTS)
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
                      "Screenshot", GLib.Variant("(bbs)", (False, False, path)), GLib.VariantType("(bs)"),
                      Gio.DBusCallFlags.NONE, 10000, None)
        try:
            return Image.from_file(path)
        finally:
            os.unlink(path)

    def click(self, x, y, button=1, count=1):
        presses = "".join(
            "p.notify_button(now(), %d, Clutter.ButtonState.PRESSED);"
            "p.notify_button(now(), %d, Clutter.ButtonState.RELEASED);" % (button, button)
            for _ in range(count))
        js(_DEVICES + "const p = global.__tembrixPointer; p.notify_absolute_motion(now(), %d, %d); %s true"
           % (x, y, presses))

    def move(self, x, y):
        js(_DEVICES + "global.__tembrixPointer.notify_absolute_motion(now(), %d, %d); true" % (x, y))

    def key(self, name):
        """NAME is a keysym, or modifiers and a keysym joined by "+" (alt+F4)."""
        keys = [MODIFIERS.get(part, part) for part in name.split("+")]
        presses = "".join("k.notify_keyval(now(), Clutter.KEY_%s, Clutter.KeyState.PRESSED);" % key
                          for key in keys)
        releases = "".join("k.notify_keyval(now(), Clutter.KEY_%s, Clutter.KeyState.RELEASED);" % key
                           for key in reversed(keys))
        js(_DEVICES + "const k = global.__tembrixKeyboard; %s %s true" % (presses, releases))

    def panels(self):
        return [Rect(*json.loads(js(actor_rect("Main.layoutManager.panelBox"))))]

    def monitors(self):
        return [Rect(*m) for m in json.loads(js(
            "Main.layoutManager.monitors.map(m => [m.x, m.y, m.width, m.height])"))]

    def item_rect(self):
        """Where the extension placed the item's button, by the shell's own account."""
        result = js(_ITEM + "item ? %s : null" % actor_rect("item"))
        return Rect(*json.loads(result)) if result != "null" else None

    def drop_item(self):
        """Removes the item as the extension does now and then by itself (it
        destroys its indicator when reading the new item fails): the watcher
        then reports the item unregistered."""
        js(_ITEM + "item._indicator.destroy(); true")

    def menu_shown(self, before=None, icon=None):
        return js(_ITEM + "!!(item && item.menu && item.menu.isOpen)") == "true"

    def dismiss_menu(self):
        js(_ITEM + "if (item && item.menu) item.menu.close(); true")

    def menu_entries(self):
        """The open menu's entries as [label or "-" for a separator, [x, y, w, h]]."""
        return json.loads(js(_ITEM + """
// By the class's name: GNOME Shell 45 and later load their UI as modules,
// which the evaluated code cannot reach through the legacy imports object.
const isSeparator = entry => {
  for (let p = Object.getPrototypeOf(entry); p; p = Object.getPrototypeOf(p))
    if (p.constructor && p.constructor.name === 'PopupSeparatorMenuItem') return true;
  return false;
};
item.menu._getMenuItems().map(entry => {
  const separator = isSeparator(entry);
  const label = separator ? '-' : entry.label ? entry.label.get_text() : '';
  const [x, y] = entry.get_transformed_position();
  const [w, h] = entry.get_transformed_size();
  return [label, [x, y, w, h].map(Math.round)];
})"""))
