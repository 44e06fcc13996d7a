"""sway (1.7 and later) with swaybar or waybar (scripts/shells/sway.sh). The app runs on Wayland
there: its popup is a layer surface, in neither X11 nor sway's tree, so it is
found in screenshots (grim) by the colour of the fixture page it shows; the
detached game window is a container in sway's tree. The pointer is sway's
seat pointer (`swaymsg seat - cursor`, alive through the virtual pointer of
tembrix-virtual-input), keys come from that helper's virtual keyboard. The
fixture page (sway/page/game.html) reports its load, focus, keys and
container to an HTTP server here; the bar and the icon are found by
comparing screenshots with one taken before the app started."""
import http.server
import json
import os
import subprocess
import threading
import time

from image import Image, Rect
from shelltest import App, Shell, wait_until
from x11 import WindowInfo

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = (255, 0, 255)  # the fixture page's colour
MIN_POPUP_PIXELS = 10000  # fewer pixels of that colour are no popup
# Linux input event codes of the keys the tests press.
KEYS = {"Escape": 1, "Return": 28, "a": 30}
BUTTONS = {1: "button1", 2: "button2", 3: "button3"}


class Reports:
    """What the fixture page reported, as it arrived: (kind, body, sent)
    triples, SENT ordering them as the page sent them."""

    def __init__(self):
        self.items = []
        reports = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8")
                kind, _, sent = self.path.strip("/").partition("?")
                when, _, number = sent.partition("-")
                reports.items.append((kind, body, (float(when or 0), int(number or 0))))
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def mark(self):
        return len(self.items)

    def find(self, kind, body=None, since=0):
        return any(k == kind and (body is None or b == body) for k, b, _ in self.items[since:])

    def wait(self, kind, body=None, since=0, timeout=10):
        wait_until(lambda: self.find(kind, body, since), timeout,
                   "the page reports %s %s" % (kind, "" if body is None else body))

    def last(self, kind):
        """The body of the last report of KIND the page sent."""
        sent = [(n, b) for k, b, n in self.items if k == kind]
        return max(sent)[1] if sent else None


def read_ppm(data, x=0, y=0):
    """An Image of a binary PPM (P6, 8 bits) as grim writes it."""
    fields, rest = [], data
    while len(fields) < 4:
        rest = rest.lstrip()
        end = min(i for i in (rest.find(b" "), rest.find(b"\n")) if i >= 0)
        fields.append(rest[:end])
        rest = rest[end:]
    return Image(int(fields[1]), int(fields[2]), rest[1:], x, y)


def colour_box(image, colour):
    """The bounding box of COLOUR's pixels in IMAGE and roughly how many
    there are; (None, 0) when there are none. Fast enough to poll."""
    target = bytes(colour)
    row_bytes = image.width * 3
    left, right, rows, count = image.width, -1, [], 0
    for y in range(image.height):
        row = image.rgb[y * row_bytes:(y + 1) * row_bytes]
        first = row.find(target)
        while first >= 0 and first % 3:
            first = row.find(target, first + 1)
        if first < 0:
            continue
        last = row.rfind(target)
        while last >= 0 and last % 3:
            last = row.rfind(target, 0, last + 2)
        left, right = min(left, first // 3), max(right, last // 3)
        rows.append(y)
        count += row.count(target)  # byte-aligned matches, close enough for a count
    if not rows:
        return None, 0
    return Rect(image.x + left, image.y + rows[0], right - left + 1, rows[-1] - rows[0] + 1), count


def changed_box(before, after, region):
    """The bounding box of the pixels that differ between two screenshots
    inside REGION, or None."""
    region = region.clip(before.rect).clip(after.rect)
    xs, ys = [], []
    for y in range(region.y, region.bottom):
        start = ((y - before.y) * before.width + region.x - before.x) * 3
        a = before.rgb[start:start + region.width * 3]
        start = ((y - after.y) * after.width + region.x - after.x) * 3
        b = after.rgb[start:start + region.width * 3]
        if a == b:
            continue
        first = next(i for i in range(len(a)) if a[i] != b[i])
        last = next(i for i in range(len(a) - 1, -1, -1) if a[i] != b[i])
        xs += [region.x + first // 3, region.x + last // 3]
        ys.append(y)
    if not xs:
        return None
    return Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def sway(*command):
    return subprocess.run(["swaymsg", *command], check=True, capture_output=True, text=True).stdout


class SwayApp(App):
    """The app on Wayland: the popup in screenshots, the window in sway's tree."""

    def __init__(self, shell):
        super().__init__(shell.x)
        self.shell = shell

    def game_window(self):
        def find(node):
            if node.get("name") == "Tembrix" and node.get("type") in ("con", "floating_con") \
                    and node.get("pid") == self.process.pid:
                r = node["rect"]
                return WindowInfo(node["id"], r["x"], r["y"], r["width"], r["height"],
                                  node.get("visible", True), False)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = find(child)
                if found:
                    return found
            return None
        return find(self.shell.tree())

    def popup(self):
        box, count = colour_box(self.shell.screenshot(), PAGE)
        if not box or count < MIN_POPUP_PIXELS:
            return None
        window = self.game_window()
        if window and box.intersects(Rect(window.x, window.y, window.width, window.height)):
            return None  # the page in the game window
        return WindowInfo("popup", box.x, box.y, box.width, box.height, True, False)


class Driver(Shell):
    name = "sway"
    page_colours = [PAGE]

    def __init__(self):
        super().__init__()
        self.side = os.environ.get("TEMBRIX_SHELL_PANEL", "top")
        # swaybar asks the item to show its own menu; waybar reads the
        # item's menu and draws it itself.
        self.bar_draws_menus = os.environ.get("TEMBRIX_SHELL_BAR", "swaybar") == "waybar"
        self.reports = Reports()
        # The screen without the app: the bar is what differs from the
        # desktop's background, the icon what the app adds to the bar.
        self.before = self.screenshot()
        self.bar = self._bar(self.before)

    def _bar(self, shot):
        background = shot.pixel(shot.width // 2, shot.height // 2)
        rows = range(shot.height) if self.side == "top" else range(shot.height - 1, -1, -1)
        covered = []
        for y in rows:
            if shot.pixel(shot.width - 1, y) == background:
                break
            covered.append(y)
        if not covered:
            raise AssertionError("no bar at the %s of the screen" % self.side)
        return Rect(0, min(covered), shot.width, len(covered))

    # -- seeing ----------------------------------------------------------------

    def screenshot(self, region=None):
        command = ["grim", "-t", "ppm"]
        if region:
            command += ["-g", "%d,%d %dx%d" % region]
        data = subprocess.run(command + ["-"], check=True, capture_output=True).stdout
        return read_ppm(data, *(region[:2] if region else (0, 0)))

    def window_pixels(self, window):
        return self.screenshot(Rect(window.x, window.y, window.width, window.height))

    def tree(self):
        return json.loads(sway("-t", "get_tree"))

    def focused_id(self):
        def find(node):
            if node.get("focused"):
                return node["id"]
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = find(child)
                if found is not None:
                    return found
            return None
        return find(self.tree())

    def has_focus(self, window):
        """The page has the keyboard focus: it says so, and for the game
        window sway agrees (the popup, a layer surface, is not in sway's tree)."""
        if self.reports.last("focus") != "true":
            return False
        return window.id == "popup" or self.focused_id() == window.id

    def panels(self):
        return [self.bar]

    def monitors(self):
        return [Rect(o["rect"]["x"], o["rect"]["y"], o["rect"]["width"], o["rect"]["height"])
                for o in json.loads(sway("-t", "get_outputs")) if o.get("active")]

    def changed(self, before, region=None):
        """Where the screen differs from BEFORE (inside REGION), or None."""
        return changed_box(before, self.screenshot(), region or before.rect)

    def icon_rect(self):
        """What the app added to the bar, once it stays the same."""
        first = self.changed(self.before, self.bar)
        if not first:
            return None
        time.sleep(0.2)
        return first if self.changed(self.before, self.bar) == first else None

    # -- input -----------------------------------------------------------------

    def move(self, x, y):
        sway("seat", "-", "cursor", "set", str(x), str(y))

    def click(self, x, y, button=1, count=1):
        self.move(x, y)
        for i in range(count):
            if i:
                time.sleep(0.08)
            sway("seat", "-", "cursor", "press", BUTTONS[button])
            sway("seat", "-", "cursor", "release", BUTTONS[button])

    def key(self, name):
        with open(os.environ["TEMBRIX_SHELL_KEYS"], "w") as keys:
            keys.write("key %d\n" % KEYS[name])

    # -- the app ---------------------------------------------------------------

    def start_app(self):
        """The app with the fixture page, which reports to this driver."""
        config = os.path.join(os.environ["XDG_CONFIG_HOME"], "tembrix")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "defaults.json"), "w") as f:
            json.dump({"tembrix-best": json.dumps({"reportPort": self.reports.port})}, f)
        os.environ["TEMBRIX_RESOURCE_DIR"] = os.path.join(HERE, "page")
        since = self.reports.mark()
        app = SwayApp(self).start()
        self.reports.wait("loaded", since=since, timeout=60)
        return app
