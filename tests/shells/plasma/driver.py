"""Plasma 5.27 on KWin Wayland (scripts/shells/plasma.sh): KWin's
fake-input protocol gives real pointer and key events (tembrix-fake-input),
its ScreenShot2 interface reads the screen, and plasmashell's scripting
interface tells where its panels are."""
import json
import os
import subprocess
import threading

from gi.repository import Gio, GLib

from image import Image, Rect
from shelltest import BUILD, Shell

FAKE_INPUT = os.environ.get("TEMBRIX_FAKE_INPUT") or os.path.join(BUILD, "tests", "shells", "tembrix-fake-input")
# Linux input event codes.
BUTTONS = {1: 272, 2: 274, 3: 273}
KEYS = {"Escape": 1, "Return": 28}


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

    def fake_input(self, *actions):
        subprocess.run([FAKE_INPUT, *map(str, actions)], check=True, timeout=30)

    def click(self, x, y, button=1, count=1):
        actions = ["move", x, y, "wait", 60]
        for _ in range(count):
            actions += ["click", BUTTONS[button], "wait", 60]
        self.fake_input(*actions)

    def move(self, x, y):
        self.fake_input("move", x, y)

    def key(self, name):
        self.fake_input("key", KEYS[name])

    def screenshot(self):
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

    def panels(self):
        script = ("print(JSON.stringify(panels().map(p => [p.location, p.height, screenGeometry(p.screen)])))")
        reply = self.bus.call_sync("org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
                                   GLib.Variant("(s)", (script,)), GLib.VariantType("(s)"),
                                   Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
        found = []
        for location, thickness, screen in json.loads(reply):
            x, y, width, height = screen["x"], screen["y"], screen["width"], screen["height"]
            found.append({
                "top": Rect(x, y, width, thickness),
                "bottom": Rect(x, y + height - thickness, width, thickness),
                "left": Rect(x, y, thickness, height),
                "right": Rect(x + width - thickness, y, thickness, height),
            }[location])
        return found
