#!/usr/bin/env python3
"""Tembrix in a real sway 1.7 session with swaybar's tray, driven as a user
drives it: real pointer clicks on the icon where swaybar draws it, found and
checked in screenshots (grim). Runs inside scripts/shells/sway.sh, which
gives it WAYLAND_DISPLAY, SWAYSOCK, DISPLAY, the session bus and a private
HOME.

    scripts/shells/sway.sh python3 tests/shells/sway/sway_test.py

Prints the click-to-painted times of the first and later openings (figures,
not checks). TEMBRIX_BUILD_DIR names the build folder (default: build)."""
import http.server
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
BUILD = os.path.abspath(os.environ.get("TEMBRIX_BUILD_DIR", os.path.join(SOURCE, "build")))
BINARY = os.path.join(BUILD, "tembrix")
ARTIFACTS = os.environ.get("TEMBRIX_SHELL_ARTIFACTS")
PAGE = (255, 0, 255)  # the fixture page's colour
NEAR = 48  # the popup sits at most this far from the icon

reports = queue.Queue()


class Listener(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8")
        reports.put((self.path.strip("/"), body))
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def next_report(kind, timeout=30, body=None):
    """The next report of KIND (with BODY, if given); earlier ones are dropped."""
    deadline = time.monotonic() + timeout
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError("the page did not report %s %s" % (kind, body or ""))
        try:
            got = reports.get(timeout=left)
        except queue.Empty:
            continue
        if got[0] == kind and (body is None or got[1] == body):
            return got[1]


def drain_reports():
    while not reports.empty():
        reports.get_nowait()


class Shot:
    """A screenshot of the whole layout, or of a region "x,y wxh" of it
    (grim, as PPM)."""

    def __init__(self, region=None):
        command = ["grim", "-t", "ppm"] + (["-g", region] if region else []) + ["-"]
        data = subprocess.run(command, check=True, capture_output=True).stdout
        fields, rest = [], data
        while len(fields) < 4:
            rest = rest.lstrip()
            end = min(i for i in (rest.find(b" "), rest.find(b"\n")) if i >= 0)
            fields.append(rest[:end])
            rest = rest[end:]
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = rest[1:]
        self.raw = data

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def box_of(self, colour):
        """The bounding box (x0, y0, x1, y1), end exclusive, of the pixels of
        COLOUR, and how many there are; None when there are none."""
        target = bytes(colour)
        xs, ys, count = [], [], 0
        row_bytes = self.width * 3
        for y in range(self.height):
            row = self.pixels[y * row_bytes:(y + 1) * row_bytes]
            first = row.find(target)
            while first >= 0 and first % 3:
                first = row.find(target, first + 1)
            if first < 0:
                continue
            last = row.rfind(target)
            while last >= 0 and last % 3:
                last = row.rfind(target, 0, last)
            xs += [first // 3, last // 3 + 1]
            ys.append(y)
        if not ys:
            return None
        box = (min(xs), min(ys), max(xs), max(ys) + 1)
        for y in range(box[1], box[3]):
            for x in range(box[0], box[2], 4):
                count += self.at(x, min(y, self.height - 1)) == colour
        return box, count * 4

    def save(self, name):
        if ARTIFACTS:
            os.makedirs(ARTIFACTS, exist_ok=True)
            with open(os.path.join(ARTIFACTS, name + ".ppm"), "wb") as f:
                f.write(self.raw)


def bar_rows(shot, side):
    """The rows swaybar covers: from the bar's edge to the first row of the
    desktop background."""
    background = shot.at(shot.width // 2, shot.height // 2)
    rows = range(shot.height) if side == "top" else range(shot.height - 1, -1, -1)
    covered = []
    for y in rows:
        if shot.at(shot.width - 1, y) == background:
            break
        covered.append(y)
    return min(covered), max(covered) + 1


def changed_box(before, after, rows, columns=None):
    """The bounding box of the pixels that differ inside ROWS (y0, y1) and
    COLUMNS (x0, x1; default: all)."""
    xs, ys = [], []
    row_bytes = before.width * 3
    x0, x1 = columns or (0, before.width)
    for y in range(*rows):
        a = before.pixels[y * row_bytes + x0 * 3:y * row_bytes + x1 * 3]
        b = after.pixels[y * row_bytes + x0 * 3:y * row_bytes + x1 * 3]
        if a == b:
            continue
        first = next(i for i in range(len(a)) if a[i] != b[i])
        last = next(i for i in range(len(a) - 1, -1, -1) if a[i] != b[i])
        xs += [x0 + first // 3, x0 + last // 3 + 1]
        ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs), max(ys) + 1


def gap(a, b):
    """The distance between two boxes (0 when they touch or overlap)."""
    dx = max(a[0] - b[2], b[0] - a[2], 0)
    dy = max(a[1] - b[3], b[1] - a[3], 0)
    return max(dx, dy)


def same_box(a, b, slack=2):
    """Equal boxes, give or take a pixel or two."""
    return a is not None and all(abs(p - q) <= slack for p, q in zip(a, b))


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def tree():
    return subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True, text=True).stdout


def game_window():
    """The box of the detached game window in sway's tree, or None."""
    def find(node):
        if node.get("name") == "Tembrix" and node.get("type") in ("con", "floating_con"):
            r = node["rect"]
            return r["x"], r["y"], r["x"] + r["width"], r["y"] + r["height"]
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            found = find(child)
            if found:
                return found
        return None
    text = tree()
    return find(json.loads(text)) if text else None


def sway(*command):
    subprocess.run(["swaymsg", *command], check=True, capture_output=True)


def click(x, y, button="button1"):
    sway("seat", "-", "cursor", "set", str(x), str(y))
    sway("seat", "-", "cursor", "press", button)
    sway("seat", "-", "cursor", "release", button)


def press_key(code):
    """Types one key (a Linux input event code) on the session's keyboard."""
    with open(os.environ["TEMBRIX_SHELL_KEYS"], "w") as keys:
        keys.write("key %d\n" % code)


def wait_for(predicate, timeout, interval=0.05):
    """Polls PREDICATE until it returns something true; returns that, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        got = predicate()
        if got:
            return got
        time.sleep(interval)
    return None


def popup_on_screen():
    found = Shot().box_of(PAGE)
    return found if found and found[1] > 10000 else None


class Sway(unittest.TestCase):
    timings = []

    @classmethod
    def setUpClass(cls):
        cls.side = os.environ.get("TEMBRIX_SHELL_PANEL", "top")
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Listener)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        config = os.path.join(os.environ["XDG_CONFIG_HOME"], "tembrix")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "defaults.json"), "w") as f:
            json.dump({"launchAtLoginConfigured": True,
                       "tembrix-best": json.dumps({"reportPort": cls.server.server_address[1]})}, f)
        cls.before = Shot()
        cls.bar = bar_rows(cls.before, cls.side)
        cls.env = dict(os.environ, TEMBRIX_RESOURCE_DIR=os.path.join(HERE, "page"))
        cls.log = tempfile.NamedTemporaryFile(prefix="tembrix-sway-app-", suffix=".log", delete=False)
        cls.app = subprocess.Popen([BINARY], env=cls.env, stdout=cls.log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        next_report("loaded", timeout=60)
        cls.icon = wait_for(lambda: changed_box(cls.before, Shot(), cls.bar), 30, 0.2)
        if not cls.icon:
            raise AssertionError("swaybar shows no icon for Tembrix")
        cls.icon_centre = ((cls.icon[0] + cls.icon[2]) // 2, (cls.icon[1] + cls.icon[3]) // 2)
        # A window of another application, where the user clicks away.
        cls.other = subprocess.Popen(["xmessage", "-geometry", "300x200", "another window"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        # Mapped and focused before the first click: a window that appears
        # later takes the focus, and the popup rightly hides then.
        if not wait_for(lambda: '"class": "Xmessage"' in tree(), 30, 0.2):
            raise AssertionError("the other window did not appear")
        time.sleep(0.5)

    @classmethod
    def tearDownClass(cls):
        for process in (cls.other, cls.app):
            if process.poll() is None:
                os.killpg(process.pid, 15)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, 9)
                    process.wait()
        cls.server.shutdown()
        cls.log.close()
        with open(cls.log.name, errors="replace") as f:
            log = f.read()
        if log.strip():
            print("--- the app's output\n" + log[-4000:], file=sys.stderr)
        if ARTIFACTS:
            os.makedirs(ARTIFACTS, exist_ok=True)
            with open(os.path.join(ARTIFACTS, "app.log"), "w") as f:
                f.write(log)
        os.unlink(cls.log.name)
        if cls.timings:
            print("click to painted on sway: " + ", ".join("%.0f ms" % t for t in cls.timings) +
                  " (first opening first)", file=sys.stderr)

    def page_beside_bar(self):
        """Whether the page shows in the strip of the screen along the bar
        (a small screenshot, so that the time to painted is measured finely)."""
        width = self.before.width
        y = self.bar[1] + 2 if self.side == "top" else self.bar[0] - 10
        return bytes(PAGE) in Shot("0,%d %dx8" % (y, width)).pixels

    def open_popup(self):
        """Left-clicks the icon and waits for the page to be painted; returns
        the popup's box."""
        drain_reports()
        sway("seat", "-", "cursor", "set", *map(str, self.icon_centre))
        start = time.monotonic()
        sway("seat", "-", "cursor", "press", "button1")
        sway("seat", "-", "cursor", "release", "button1")
        painted = wait_for(self.page_beside_bar, 30, 0.02)
        found = popup_on_screen() if painted else None
        if not found:
            Shot().save("sway-no-popup")
            self.fail("no popup with the page after a click on the icon")
        self.timings.append((time.monotonic() - start) * 1000)
        return found[0]

    def close_by_icon(self):
        click(*self.icon_centre)
        self.assertTrue(wait_for(lambda: not popup_on_screen(), 10), "a second click leaves the popup open")

    def test_1_popup_opens_at_the_icon_focused_and_painted(self):
        box = self.open_popup()
        shot = Shot()
        shot.save("sway-popup")
        self.assertLessEqual(gap(box, self.icon), NEAR, "popup %s far from the icon %s" % (box, self.icon))
        self.assertFalse(overlaps(box, self.icon), "popup %s covers the icon %s" % (box, self.icon))
        bar = (0, self.bar[0], shot.width, self.bar[1])
        self.assertFalse(overlaps(box, bar), "popup %s covers the bar %s" % (box, bar))
        self.assertEqual(next_report("focus", body="true", timeout=10), "true")
        # The keyboard reaches the page.
        press_key(30)
        self.assertEqual(next_report("key", timeout=10), "a")
        self.close_by_icon()

    def test_2_later_openings_and_a_second_click(self):
        for _ in range(3):
            self.open_popup()
            self.close_by_icon()

    def test_3_a_click_in_another_window_hides_it(self):
        self.open_popup()
        # Inside the other window, well left of the popup.
        click(self.before.width // 8, self.before.height // 2)
        self.assertTrue(wait_for(lambda: not popup_on_screen(), 10), "the popup stays after a click elsewhere")

    def test_4_right_click_shows_the_menu_beside_the_bar(self):
        # The pointer rests on the icon before and after: only the menu differs.
        sway("seat", "-", "cursor", "set", *map(str, self.icon_centre))
        time.sleep(0.5)
        before = Shot()
        before.save("sway-before-menu")
        click(*self.icon_centre, button="button3")
        rows = (0, before.height)
        menu = wait_for(lambda: changed_box(before, Shot(), rows), 10, 0.2)
        time.sleep(0.5)  # drawn in full
        after = Shot()
        after.save("sway-menu")
        menu = changed_box(before, after, rows)
        self.assertIsNotNone(menu, "no menu after a right click")
        self.assertFalse(overlaps(menu, self.icon), "menu %s covers the icon %s" % (menu, self.icon))
        bar = (0, self.bar[0], before.width, self.bar[1])
        self.assertFalse(overlaps(menu, bar), "menu %s covers the bar" % (menu,))
        self.assertLessEqual(gap(menu, self.icon), NEAR, "menu %s far from the icon %s" % (menu, self.icon))
        # Dismissed by a click elsewhere, as a user would.
        click(before.width // 8, before.height // 2)
        sway("seat", "-", "cursor", "set", *map(str, self.icon_centre))  # where it was before
        gone = wait_for(lambda: not changed_box(before, Shot(), (menu[1], menu[3]), menu[::2]), 10)
        if not gone:
            Shot().save("sway-menu-stays")
        self.assertTrue(gone, "the menu stays after a click elsewhere")

    def test_5_the_game_moves_into_a_window_and_back(self):
        popup = self.open_popup()
        self.assertEqual(next_report("focus", body="true", timeout=10), "true")
        click(popup[0] + 20, popup[1] + 20)  # the page's detach square
        self.assertEqual(next_report("mode", timeout=10), "true")
        window = wait_for(lambda: game_window(), 10)
        self.assertIsNotNone(window, "no game window in sway's tree")
        # The page fills the window (a tile of sway's), and nothing else shows it.
        self.assertTrue(wait_for(lambda: same_box((popup_on_screen() or [None])[0], window), 10),
                        "the window %s does not show the page alone (%s)" % (window, popup_on_screen()))
        press_key(30)
        self.assertEqual(next_report("key", body="a", timeout=10), "a", "the keyboard does not reach the window")
        click(window[0] + 20, window[1] + 20)  # back into the popup, shown at the icon
        self.assertEqual(next_report("mode", timeout=10), "false")
        self.assertTrue(wait_for(lambda: not game_window(), 10), "the game window stays")
        self.assertTrue(wait_for(self.page_beside_bar, 10), "the popup does not show after the attach")
        # Where and as large as before, whatever size the window had.
        box = popup_on_screen()[0]
        self.assertTrue(same_box(box, popup), "popup at %s after the attach, %s before" % (box, popup))
        press_key(30)
        self.assertEqual(next_report("key", body="a", timeout=10), "a", "the keyboard does not reach the popup")
        self.close_by_icon()

    # A start with no arguments while the app runs shows the game. That start
    # path is built on another branch; remove this skip once it is merged.
    @unittest.skip("a second start does not show the game on this branch yet")
    def test_6_a_second_start_presents_the_game(self):
        drain_reports()
        second = subprocess.run([BINARY], env=self.env, timeout=60, capture_output=True)
        self.assertEqual(second.returncode, 0)
        self.assertTrue(wait_for(self.page_beside_bar, 30), "a second start shows no game")
        self.assertLessEqual(gap(popup_on_screen()[0], self.icon), NEAR)
        self.assertEqual(next_report("focus", body="true", timeout=10), "true")
        self.close_by_icon()


if __name__ == "__main__":
    unittest.main(verbosity=2)
