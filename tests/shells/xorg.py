"""The driver part shared by shells on a plain X server (Xvfb): xdotool
moves and clicks the pointer and types through XTEST, the root window's
pixels are the screen, the panels are the dock windows."""
import subprocess

from image import Image, Rect
from shelltest import Shell


class XorgShell(Shell):
    def screenshot(self):
        root = self.x.info(self.x.root)
        return Image(*self.x.pixels(self.x.root, root.width, root.height))

    def click(self, x, y, button=1, count=1):
        subprocess.run(["xdotool", "mousemove", str(x), str(y),
                        "click", "--repeat", str(count), "--delay", "80", str(button)], check=True)

    def move(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)

    def key(self, name):
        subprocess.run(["xdotool", "key", name], check=True)

    def panels(self):
        found = []
        for window in self.x.all_windows():
            kinds = self.x.property(window, "_NET_WM_WINDOW_TYPE") or []
            if "_NET_WM_WINDOW_TYPE_DOCK" in kinds:
                info = self.x.info(window)
                if info and info.viewable:
                    found.append(Rect(info.x, info.y, info.width, info.height))
        return found
