"""What every test of Tembrix inside a real desktop shell does, whatever the
shell: start the built app with the session's private HOME, find the icon
where the shell draws it, click it with a real pointer, read the popup's
place from X11 (XWayland under the Wayland shells), check the focus and that
the game page is painted, and report where the popup landed and how long it
took from the click to the painted page.

Runs inside one of scripts/shells/NAME.sh, which set up the session; each
shell's folder has a driver (how to click, type and take a screenshot there)
and a test module that mixes ShellTests into a unittest.TestCase."""
import importlib.machinery
import json
import os
import subprocess
import sys
import time
import types
from collections import namedtuple

from image import Image, Rect
from x11 import Display

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.environ.get("TEMBRIX_BUILD_DIR", "build")
BINARY = os.path.join(BUILD, "tembrix")
# Figures, screenshots and logs of the run.
ARTIFACTS = os.environ.get("TEMBRIX_SHELL_ARTIFACTS") or os.path.join(BUILD, "shells", "by-hand")
os.makedirs(ARTIFACTS, exist_ok=True)


def icon_coloured(pixel):
    """The app's icon is indigo (#7a6bff to #4a3fd8): far bluer than red or
    green, with red and green close together. Shells draw it lighter when
    hovered or fading in, which keeps both. Other blue icons a panel may show
    (a browser's launcher, a file manager) are sky blue: green well above red."""
    red, green, blue = pixel
    return blue >= 150 and blue - red >= 60 and blue - green >= 60 and abs(red - green) <= 48


# The page's background and surface colours, light and dark (resources/css/theme.css).
PAGE_COLOURS = [(0xf3, 0xf4, 0xfa), (0xff, 0xff, 0xff), (0xec, 0xee, 0xf6), (0xdf, 0xe2, 0xee),
                (0x11, 0x12, 0x19), (0x1b, 0x1d, 0x28), (0x24, 0x27, 0x36), (0x30, 0x34, 0x47)]
PAINTED_SHARE = 0.5  # of the popup's pixels in the page's own colours
NEAR_ICON = 48  # px between the popup's edge and the icon's
LOGIN_ITEM = os.path.join(os.environ.get("XDG_CONFIG_HOME", ""), "autostart", "tembrix.desktop")


def wait_until(predicate, timeout, what, interval=0.05):
    """Returns PREDICATE's first true result; fails the test after TIMEOUT seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("%s: not within %g s" % (what, timeout))
        time.sleep(interval)


def load_driver(shell=None):
    """The driver of the session's shell (tests/shells/NAME/driver.py)."""
    shell = shell or os.environ["TEMBRIX_SHELL"]
    # Every shell's driver is called driver.py, so each is loaded under a
    # name of its own rather than imported.
    path = os.path.join(HERE, shell, "driver.py")
    module = types.ModuleType("driver_" + shell)
    module.__file__ = path
    sys.modules[module.__name__] = module
    importlib.machinery.SourceFileLoader(module.__name__, path).exec_module(module)
    return module.Driver()


class Shell:
    """How to see and use one shell. X11 questions go to $DISPLAY (XWayland
    under Wayland shells); the rest is each driver's. Where the app's windows
    are not X11 windows (the app on Wayland), the driver also tells how to
    find them, read their pixels and their focus."""
    name = "?"
    # How the shell opens an item with the pointer (GNOME: a double click).
    open_clicks = 1
    # The colours of the page the app shows, which make it "painted".
    page_colours = None

    def __init__(self):
        self.x = Display()

    def start_app(self):
        """Starts the app in the session; returns its App."""
        return App(self.x).start()

    def window_pixels(self, window):
        """What WINDOW (a WindowInfo) shows, as an Image in screen
        coordinates, or None."""
        pixels = self.x.pixels(window.id, window.width, window.height)
        return Image(*pixels, x=window.x, y=window.y) if pixels else None

    def has_focus(self, window):
        return self.active_window() == window.id

    def screenshot(self):
        raise NotImplementedError

    def click(self, x, y, button=1, count=1):
        raise NotImplementedError

    def key(self, name):
        """Presses and releases a key named as an X keysym (Escape, Return...)."""
        raise NotImplementedError

    def move(self, x, y):
        """Moves the pointer without clicking."""
        raise NotImplementedError

    def panels(self):
        """The rectangles of the shell's panels."""
        raise NotImplementedError

    def monitors(self):
        """The monitors' rectangles, in screen pixels."""
        found = []
        out = subprocess.run(["xrandr", "--listmonitors"], stdout=subprocess.PIPE, text=True).stdout
        for line in out.splitlines()[1:]:
            geometry = line.split()[2]  # W/mmwxH/mmh+X+Y
            size, x, y = geometry.split("+")
            width, height = (int(part.split("/")[0]) for part in size.split("x"))
            found.append(Rect(int(x), int(y), width, height))
        return found

    def icon_rect(self):
        """Where the shell draws the app's icon: its colour inside a panel, or
        None. The pointer leaves the panel first, so that no tooltip covers it."""
        monitor = self.monitors()[0]
        self.move(monitor.x + monitor.width // 2, monitor.y + monitor.height // 2)
        shot = self.screenshot()
        for panel in self.panels():
            # The largest patch of the icon's colour: anything else of a
            # similar colour in the panel is a patch of its own.
            found = shot.largest_patch(icon_coloured, panel)
            if found and found.width >= 6 and found.height >= 6:
                return found
        return None

    def open_item(self, icon):
        self.click(*icon.center, count=self.open_clicks)

    def active_window(self):
        return self.x.active_window()

    def menu_shown(self, before, icon):
        """True when a menu opened next to the icon: compared with BEFORE, a
        screenshot taken just before the click, a menu-sized area changed."""
        area = icon.grown(320).clip(self.screenshot_rect())
        return self.screenshot().differing(before, area) > 120 * 100

    def dismiss_menu(self):
        self.key("Escape")

    def screenshot_rect(self):
        monitors = self.monitors()
        return Rect(0, 0, max(m.right for m in monitors), max(m.bottom for m in monitors))


class App:
    """The built app, started in the session with its private HOME."""

    def __init__(self, x, log_name="app"):
        self.x = x
        self.process = None
        self.log = open(os.path.join(ARTIFACTS, log_name + ".log"), "ab")

    def start(self, *args):
        # The app's debug lines tell how it read the host's click point and
        # where it put the popup: kept in the log, shown when a test fails.
        env = dict(os.environ, G_MESSAGES_DEBUG="Tembrix")
        self.process = subprocess.Popen([BINARY, *args], stdout=self.log,
                                        stderr=subprocess.STDOUT, env=env)
        return self

    def log_tail(self, lines=40):
        """The last LINES lines of the app's log."""
        self.log.flush()
        with open(self.log.name, "rb") as f:
            return b"".join(f.readlines()[-lines:]).decode("utf-8", "replace")

    def start_again(self, *args, timeout=30):
        """A further start, as from the app grid or a terminal; returns its exit status."""
        return subprocess.run([BINARY, *args], stdout=self.log,
                              stderr=subprocess.STDOUT, timeout=timeout).returncode

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        if self.running():
            self.process.terminate()
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def _windows(self, kind):
        """The app's top-level windows of the _NET_WM_WINDOW_TYPE KIND, mapped ones first."""
        found = []
        for window in self.x.windows_of(self.process.pid):
            if self.x.name(window) != "Tembrix":
                continue
            kinds = self.x.property(window, "_NET_WM_WINDOW_TYPE") or ["_NET_WM_WINDOW_TYPE_NORMAL"]
            info = self.x.info(window) if kind in kinds else None
            # A window manager marks the top-level windows it shows with
            # WM_STATE; the tray icon's own window, embedded in the tray, has none.
            if info and (not info.viewable or self.x.property(window, "WM_STATE") is not None):
                found.append(info)
        return sorted(found, key=lambda info: not info.viewable)

    def popup(self):
        """The popup's window (mapped or not), or None before it was first made."""
        found = self._windows("_NET_WM_WINDOW_TYPE_UTILITY")
        return found[0] if found else None

    def game_window(self):
        """The detached game window, or None."""
        found = self._windows("_NET_WM_WINDOW_TYPE_NORMAL")
        return found[0] if found else None

    def _shown(self, info):
        return info if info and info.viewable else None

    def shown_popup(self):
        return self._shown(self.popup())

    def shown_game_window(self):
        return self._shown(self.game_window())


def window_rect(info):
    return Rect(info.x, info.y, info.width, info.height)


def painted(shot, rect, colours=None):
    """True when most of RECT shows the game page's own colours (COLOURS,
    default PAGE_COLOURS; a blank or unpainted popup shows the toolkit's
    background, black or what was behind)."""
    return shot.share(colours or PAGE_COLOURS, rect) >= PAINTED_SHARE


class GameNotPainted(AssertionError):
    def __init__(self, message, shown, rect, moves):
        super().__init__(message)
        self.shown, self.rect, self.moves = shown, rect, moves


# How long the game may take to show and to paint. A cold machine sets up
# WebKit's compositing on the first show for seconds; the time is reported,
# never asserted, so the waits are generous.
SHOW_TIMEOUT = 30
PAINT_TIMEOUT = 60
ON_SCREEN_TIMEOUT = 30


class GameShown(namedtuple("GameShown", "window shown painted_after moves")):
    """The game's window as last seen (WINDOW: where the page showed
    painted), seconds from the click to shown and to painted, and MOVES:
    each place the window was seen at, with the seconds from the click, from
    the first (where the window manager mapped it) to the last."""


def wait_for_game(shell, find, started, how):
    """Waits for FIND to return the game's window and for the page to be
    painted, first in the window itself (what the compositor shows at its
    next frame: the figure reported), then on the shell's screen, wherever
    the window is by then. Returns a GameShown; keeps a screenshot named
    after HOW, also when the game does not show or paint."""
    name = how.replace(" ", "-")
    try:
        window = wait_until(find, SHOW_TIMEOUT, "%s: the game shows" % how, interval=0.02)
    except AssertionError:
        shell.screenshot().save(os.path.join(ARTIFACTS, "not-shown-%s.png" % name))
        raise
    shown = time.monotonic() - started
    moves = [(round(shown, 3), window_rect(window))]

    # An X11 window is followed as the window manager moves it; a window
    # found by its pixels (its id a name) is taken where it was first seen.
    followed = isinstance(window.id, int)

    def follow():
        """The window as it is now; notes where it went when it moved."""
        nonlocal window
        if followed:
            window = find() or window
        rect = window_rect(window)
        if rect != moves[-1][1]:
            moves.append((round(time.monotonic() - started, 3), rect))
        return window, rect

    def drawn():
        current, rect = follow()
        image = shell.window_pixels(current)
        return image and painted(image, rect, shell.page_colours)

    def on_screen():
        _, rect = follow()
        shot = shell.screenshot()
        return shot if painted(shot, rect, shell.page_colours) else None

    try:
        wait_until(drawn, PAINT_TIMEOUT, "%s: the page is painted in the game's window" % how, interval=0.02)
        painted_after = time.monotonic() - started
        shot = wait_until(on_screen, ON_SCREEN_TIMEOUT, "%s: the painted page shows on the screen" % how,
                          interval=0.2)
    except AssertionError as failure:
        shell.screenshot().save(os.path.join(ARTIFACTS, "unpainted-%s.png" % name))
        raise GameNotPainted("%s; the window was at %s" % (failure, describe_moves(moves)), shown,
                             moves[-1][1], moves) from None
    shot.save(os.path.join(ARTIFACTS, "%s.png" % name))
    return GameShown(window, shown, painted_after, moves)


def describe_moves(moves):
    return ", then ".join("%s after %.2f s" % (tuple(rect), seconds) for seconds, rect in moves)


def placement(popup, icon):
    """Where POPUP sits next to ICON, in words and pixels."""
    if popup.intersects(icon):
        side = "over the icon"
    elif popup.y >= icon.bottom:
        side = "below"
    elif popup.bottom <= icon.y:
        side = "above"
    else:
        side = "beside"
    return {"side": side, "gap_px": round(popup.gap(icon), 1),
            "popup_centre_from_icon_centre_px": [popup.center[0] - icon.center[0],
                                                 popup.center[1] - icon.center[1]],
            "popup_right_edge_from_icon_right_edge_px": popup.right - icon.right}


class Report:
    """Figures of one shell's run, written to ARTIFACTS/report.json and printed."""

    def __init__(self, shell):
        self.data = {"shell": shell, "opens": []}

    def open(self, how, first, click_to_shown, click_to_painted, popup, icon, moves=()):
        """Records one opening of the game: FIRST when it is the app's first;
        MOVES, the places the window was seen at before POPUP, its last."""
        entry = {"how": how, "first": first,
                 "click_to_shown_s": round(click_to_shown, 3),
                 "click_to_painted_s": None if click_to_painted is None else round(click_to_painted, 3)}
        if popup and icon:
            entry["popup"] = list(popup)
            entry["icon"] = list(icon)
            entry["popup_from_icon"] = placement(popup, icon)
        if len(moves) > 1:
            entry["moved"] = [[seconds, list(rect)] for seconds, rect in moves]
        self.data["opens"].append(entry)

    def write(self):
        with open(os.path.join(ARTIFACTS, "report.json"), "w") as f:
            json.dump(self.data, f, indent=1)
        for entry in self.data["opens"]:
            moved = entry.get("moved")
            print("report %s: %s%s: shown %.2f s, painted %s s after the click; popup from icon %s%s" % (
                self.data["shell"], entry["how"], " (first)" if entry["first"] else "",
                entry["click_to_shown_s"], entry["click_to_painted_s"], entry.get("popup_from_icon"),
                "; moved: %s" % moved if moved else ""),
                file=sys.stderr)


class OtherWindow:
    """An ordinary window of another program, away from the popup, to click into."""

    def __init__(self, x, rect):
        self.x = x
        self.process = subprocess.Popen(
            ["xmessage", "-geometry", "%dx%d+%d+%d" % (rect.width, rect.height, rect.x, rect.y),
             "-title", "tembrix-other", "Another window"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_until(self._find, 20, "the other window shows")

    def _find(self):
        for window in self.x.all_windows():
            if self.x.name(window) == "tembrix-other":
                info = self.x.info(window)
                if info and info.viewable:
                    return info
        return None

    def rect(self):
        info = self.x.info(self.window.id)
        return window_rect(info)

    def close(self):
        self.process.terminate()
        self.process.wait(10)


class ShellTests:
    """The behaviour every shell must show, mixed into a unittest.TestCase.
    The tests share one running app; each starts with the popup closed.
    Numbered so that the first opening is the first test's."""

    @classmethod
    def setUpClass(cls):
        cls.shell = load_driver()
        cls.report = Report(os.environ.get("TEMBRIX_SHELL_VARIANT", cls.shell.name))
        cls.app = cls.shell.start_app()
        cls.icon = None
        cls.icon_missing = False
        cls.opened = False

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()
        cls.report.write()

    # -- helpers --------------------------------------------------------------

    def first_open(self):
        """True the first time it is asked: the app's first opening of the game."""
        cls = self.__class__
        first, cls.opened = not cls.opened, True
        return first

    def find_icon(self):
        cls = self.__class__
        if cls.icon is None:
            if cls.icon_missing:
                self.fail("the icon never showed")
            cls.icon_missing = True
            cls.icon = wait_until(self.shell.icon_rect, 60, "the icon shows in a panel", interval=0.5)
            cls.icon_missing = False
        return cls.icon

    def close_popup(self):
        """Leaves the popup closed, by the icon as a user would."""
        if not self.app.shown_popup():
            return
        self.shell.open_item(self.find_icon())
        wait_until(lambda: not self.app.shown_popup(), 10, "the popup closes on a click on the icon")
        time.sleep(0.3)  # past the focus-loss debounce

    def wait_shown_and_painted(self, started, how, find=None):
        """Waits for the popup (or what FIND returns) to show and paint the
        page; records the figures; returns the window."""
        return self.wait_for_the_game(started, how, find).window

    def wait_for_the_game(self, started, how, find=None):
        """As wait_shown_and_painted; returns the GameShown."""
        try:
            game = wait_for_game(self.shell, find or self.app.shown_popup, started, how)
        except GameNotPainted as failure:
            self.report.open(how, self.first_open(), failure.shown, None, failure.rect, self.icon, failure.moves)
            raise
        self.report.open(how, self.first_open(), game.shown, game.painted_after, window_rect(game.window),
                         self.icon, game.moves)
        return game

    def explain(self, failure):
        """Adds the app's own account (how it read the click, where it put
        the popup) to a failure, for a log that shows what happened."""
        print("--- the app's log (last lines) at the failure: %s\n%s" % (failure, self.app.log_tail()),
              file=sys.stderr)

    def assert_at_icon(self, rect):
        icon = self.find_icon()
        self.assertLessEqual(rect.gap(icon), NEAR_ICON, "popup %s is not next to the icon %s" % (rect, icon))
        self.assertFalse(rect.intersects(icon), "popup %s covers the icon %s" % (rect, icon))
        for panel in self.shell.panels():
            self.assertFalse(rect.intersects(panel), "popup %s covers the panel %s" % (rect, panel))
        monitor = next((m for m in self.shell.monitors() if m.contains_point(*icon.center)), None)
        self.assertIsNotNone(monitor, "no monitor holds the icon %s" % (icon,))
        self.assertTrue(monitor.contains(rect), "popup %s leaves the icon's monitor %s" % (rect, monitor))

    def assert_focused(self, window, what):
        wait_until(lambda: self.shell.has_focus(window), 15, "%s has the focus" % what)

    def open_popup(self, how, act, placed=False):
        """Opens the popup by ACT (a real click) and waits for its page;
        with PLACED, checks where it landed and its focus too. Returns its rect."""
        self.close_popup()
        started = time.monotonic()
        act()
        try:
            game = self.wait_for_the_game(started, how)
            rect = window_rect(game.window)
            if placed:
                self.assert_at_icon(rect)
                self.assert_focused(game.window, "the popup")
        except AssertionError as failure:
            self.explain(failure)
            raise
        return rect

    def away_from(self, rect):
        """A rectangle on the icon's monitor, clear of RECT and the panels."""
        icon = self.find_icon()
        monitor = next(m for m in self.shell.monitors() if m.contains_point(*icon.center))
        room_left, room_right = rect.x - monitor.x, monitor.right - rect.right
        x = monitor.x + 40 if room_left >= room_right else monitor.right - 300
        return Rect(x, monitor.y + monitor.height // 2 - 60, 260, 120)

    # -- the behaviour --------------------------------------------------------

    def test_1_the_icon_shows(self):
        icon = self.find_icon()
        self.assertTrue(any(panel.contains(icon) for panel in self.shell.panels()),
                        "icon %s is not inside a panel" % (icon,))
        self.assertTrue(os.path.exists(LOGIN_ITEM), "the first start with a tray registers the login item")

    def test_2_opening_the_item_shows_the_popup_at_the_icon(self):
        icon = self.find_icon()
        self.open_popup("click", lambda: self.shell.open_item(icon), placed=True)

    def test_3_a_second_activation_hides_the_popup(self):
        icon = self.find_icon()
        self.open_popup("click again", lambda: self.shell.open_item(icon))
        self.shell.open_item(icon)
        wait_until(lambda: not self.app.shown_popup(), 10, "the second activation hides the popup")
        time.sleep(1)
        self.assertIsNone(self.app.shown_popup(), "the popup came back after it was hidden")

    def test_4_a_click_in_another_window_hides_the_popup(self):
        icon = self.find_icon()
        rect = self.open_popup("click before another window", lambda: self.shell.open_item(icon))
        other = OtherWindow(self.shell.x, self.away_from(rect))
        try:
            # The other window may have taken the focus when it appeared, and
            # hidden the popup so: open it again, with that window there.
            if not self.app.shown_popup():
                time.sleep(0.3)  # past the focus-loss debounce
                self.open_popup("click with another window", lambda: self.shell.open_item(icon))
            self.shell.click(*other.rect().center)
            wait_until(lambda: not self.app.shown_popup(), 10, "a click in another window hides the popup")
        finally:
            other.close()

    def test_5_right_click_shows_the_menu(self):
        icon = self.find_icon()
        self.close_popup()
        before = self.shell.screenshot()
        self.shell.click(*icon.center, button=3)
        try:
            wait_until(lambda: self.shell.menu_shown(before, icon), 10, "the right click shows a menu",
                       interval=0.2)
            self.assertIsNone(self.app.shown_popup(), "the right click opened the popup")
            self.shell.screenshot().save(os.path.join(ARTIFACTS, "menu.png"))
        finally:
            self.shell.dismiss_menu()
        wait_until(lambda: not self.shell.menu_shown(before, icon), 10, "the menu closes", interval=0.2)
        time.sleep(1)  # as a person would before the next click on the icon

    def test_6_a_second_start_presents_the_game(self):
        icon = self.find_icon()
        self.open_popup("click before a second start", lambda: self.shell.open_item(icon))
        self.close_popup()
        started = time.monotonic()
        self.assertEqual(self.app.start_again(), 0)
        try:
            game = self.wait_for_the_game(
                started, "second start", lambda: self.app.shown_popup() or self.app.shown_game_window())
            self.assert_focused(game.window, "the game")
            if self.app.shown_popup():
                self.assert_at_icon(window_rect(game.window))
        except AssertionError as failure:
            self.explain(failure)
            raise
