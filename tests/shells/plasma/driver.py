"""Plasma 5.27 or 6 on KWin Wayland (scripts/shells/plasma.sh): KWin's
fake-input protocol gives real pointer and key events (tembrix-fake-input),
and plasmashell's scripting interface tells where its panels are. The screen
is read through KWin's ScreenShot2 interface (Plasma 5.27), or (Plasma 6)
from the Xvfb where KWin shows each output as a window of device pixels.

Coordinates here are XWayland's, which the app's windows are placed in: on
Plasma 6 KWin lets X11 apps scale themselves, so an X11 pixel is a device
pixel, KWin's logical pixels times the outputs' scale. Clicks and panels are
converted from and to KWin's logical pixels."""
import json
import os
import subprocess
import threading

from gi.repository import Gio, GLib

from image import Image, Rect
from shelltest import BUILD, Shell, wait_until
from x11 import Display

FAKE_INPUT = os.environ.get("TEMBRIX_FAKE_INPUT") or os.path.join(BUILD, "tests", "shells", "tembrix-fake-input")
# Linux input event codes.
BUTTONS = {1: 272, 2: 274, 3: 273}
KEYS = {"Escape": 1, "Return": 28}
# The title of the windows KWin's X11-windowed backend shows its outputs in.
OUTPUT_WINDOW = "KDE Wayland Compositor"


class Driver(Shell):
    name = "plasma"

    def __init__(self):
        super().__init__()
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        # KWin 5 gives its screenshot interface a bus name of its own; KWin 6
        # serves it under its main name.
        owned = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", GLib.Variant("(s)", ("org.kde.KWin.ScreenShot2",)),
                                   GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
        self.screenshot_service = "org.kde.KWin.ScreenShot2" if owned else "org.kde.KWin"
        self.scale = float(os.environ.get("TEMBRIX_SHELL_SCALE", "1"))
        screen_x = os.environ.get("TEMBRIX_SHELL_SCREEN_X")
        self.screen_x = Display(screen_x) if screen_x else None
        self.output_windows = self._place_output_windows() if screen_x else []

    def _place_output_windows(self):
        """KWin's output windows on the Xvfb, moved to where XWayland puts
        the outputs (KWin opens them all at the top left corner, on top of
        each other); their geometries in XWayland's coordinates."""
        count = int(os.environ.get("TEMBRIX_SHELL_OUTPUTS", "1"))

        def found():
            windows = [w for w in self.screen_x.children()
                       if (self.screen_x.name(w) or "").startswith(OUTPUT_WINDOW)]
            return windows if len(windows) == count else None

        # KWin makes the windows in the order of its outputs, X11-0 first.
        windows = sorted(wait_until(found, 60, "KWin's output windows show on the Xvfb"))
        outputs = sorted(self.monitors(), key=lambda m: (m.x, m.y))
        placed = []
        for window, output in zip(windows, outputs):
            info = self.screen_x.info(window)
            if (info.width, info.height) != (output.width, output.height):
                raise RuntimeError("KWin's output window is %dx%d device pixels, XWayland's output %s: X11 "
                                   "apps are not at the device's pixels" % (info.width, info.height, output))
            self.screen_x.move(window, output.x, output.y)
            placed.append((window, output))
        return placed

    def fake_input(self, *actions):
        subprocess.run([FAKE_INPUT, *map(str, actions)], check=True, timeout=30)

    def logical(self, x, y):
        """KWin's logical coordinates of the middle of the pixel at X, Y."""
        if self.scale == 1:
            return [x, y]
        return ["%.2f" % ((x + 0.5) / self.scale), "%.2f" % ((y + 0.5) / self.scale)]

    def click(self, x, y, button=1, count=1):
        actions = ["move", *self.logical(x, y), "wait", 60]
        for _ in range(count):
            actions += ["click", BUTTONS[button], "wait", 60]
        self.fake_input(*actions)

    def move(self, x, y):
        self.fake_input("move", *self.logical(x, y))

    def key(self, name):
        self.fake_input("key", KEYS[name])

    def screenshot(self):
        if self.screen_x:
            return self.screenshot_from_x()
        read_end, write_end = os.pipe()
        chunks = []

        def drain():
            with os.fdopen(read_end, "rb") as pipe:
                while True:
                    chunk = pipe.read(1 << 20)
                    if not chunk:
                        return
                    chunks.append(chunk)

        reader = threading.Thread(target=drain)
        reader.start()
        try:
            fds = Gio.UnixFDList.new_from_array([write_end])  # the list owns the write end now
            options = {"include-cursor": GLib.Variant("b", False), "native-resolution": GLib.Variant("b", True)}
            reply, _ = self.bus.call_with_unix_fd_list_sync(
                self.screenshot_service, "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                "CaptureWorkspace", GLib.Variant("(a{sv}h)", (options, 0)), GLib.VariantType("(a{sv})"),
                Gio.DBusCallFlags.NONE, 10000, fds, None)
            del fds
        finally:
            reader.join(30)
        info = reply.unpack()[0]
        width, height, stride = info["width"], info["height"], info["stride"]
        data = b"".join(chunks)
        # 32-bit pixels, blue green red alpha in memory (QImage's ARGB32 and RGB32 formats).
        rows = b"".join(data[row * stride:row * stride + width * 4] for row in range(height))
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = rows[2::4], rows[1::4], rows[0::4]
        return Image(width, height, bytes(rgb))

    def screenshot_from_x(self):
        """The outputs' windows on the Xvfb, put together as XWayland lays
        the outputs out."""
        rect = self.screenshot_rect()
        rgb = bytearray(rect.width * rect.height * 3)
        for window, output in self.output_windows:
            pixels = self.screen_x.pixels(window, output.width, output.height)
            if not pixels:
                raise RuntimeError("cannot read KWin's output window %#x" % window)
            width, height, data = pixels
            for row in range(height):
                start = ((output.y + row) * rect.width + output.x) * 3
                rgb[start:start + width * 3] = data[row * width * 3:(row + 1) * width * 3]
        return Image(rect.width, rect.height, bytes(rgb))

    def panels(self):
        script = ("print(JSON.stringify(panels().map(p => [p.location, p.height, screenGeometry(p.screen)])))")
        reply = self.bus.call_sync("org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
                                   GLib.Variant("(s)", (script,)), GLib.VariantType("(s)"),
                                   Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
        found = []
        for location, thickness, screen in json.loads(reply):
            x, y, width, height = (round(screen[key] * self.scale) for key in ("x", "y", "width", "height"))
            thickness = round(thickness * self.scale)
            found.append({
                "top": Rect(x, y, width, thickness),
                "bottom": Rect(x, y + height - thickness, width, thickness),
                "left": Rect(x, y, thickness, height),
                "right": Rect(x + width - thickness, y, thickness, height),
            }[location])
        return found
