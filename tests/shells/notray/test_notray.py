#!/usr/bin/python3
"""Tembrix in a session with no tray at all: neither a StatusNotifierItem
host nor an XEmbed tray (scripts/shells/notray.sh: openbox on Xvfb; or
scripts/shells/gnome.sh with TEMBRIX_SHELL_EXTENSION=0: stock GNOME). There
the app is a windowed app: a start opens the game in its own window, closing
that window quits, a start from the autostart entry gives up quietly, and no
login item is registered."""
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from image import Rect  # noqa: E402
from shelltest import (LOGIN_ITEM, App, GameNotPainted, OtherWindow, Report, load_driver,  # noqa: E402
                       wait_for_game, wait_until, window_rect)

AUTOSTART_PATIENCE = 15  # seconds an autostarted copy waits for a tray


class NoTray(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shell = load_driver()
        cls.report = Report(os.environ.get("TEMBRIX_SHELL_VARIANT", cls.shell.name))

    @classmethod
    def tearDownClass(cls):
        cls.report.write()

    def setUp(self):
        # Every test is a first start: no settings, no login item from the one before.
        shutil.rmtree(os.path.join(os.environ["XDG_CONFIG_HOME"], "tembrix"), ignore_errors=True)
        if os.path.exists(LOGIN_ITEM):
            os.unlink(LOGIN_ITEM)
        self.app = App(self.shell.x, log_name="app-" + self._testMethodName)
        self.others = []

    def tearDown(self):
        self.app.stop()
        for other in self.others:
            other.terminate()
            other.wait(10)

    def start_windowed(self, how):
        """Starts the app; the game must show in its window, painted and focused."""
        started = time.monotonic()
        self.app.start()
        try:
            game = wait_for_game(self.shell, self.app.shown_game_window, started, how)
        except GameNotPainted as failure:
            self.report.open(how, True, failure.shown, None, failure.rect, None, failure.moves)
            raise
        self.report.open(how, True, game.shown, game.painted_after, window_rect(game.window), None, game.moves)
        wait_until(lambda: self.shell.active_window() == game.window.id, 5, "the game's window has the focus")
        return game.window

    def test_a_first_start_registers_no_login_item(self):
        self.app.start()
        try:
            wait_until(self.app.shown_game_window, 15, "the game's window")
        except AssertionError:
            pass  # the login item is the question here
        self.assertFalse(os.path.exists(LOGIN_ITEM), "a login item was registered with no tray to return to")

    def test_a_start_opens_the_game_in_a_window_and_closing_it_quits(self):
        window = self.start_windowed("start")
        self.assertIsNone(self.app.shown_popup(), "a popup opened with no icon to hang from")
        self.shell.key("alt+F4")
        try:
            self.app.process.wait(15)
        except subprocess.TimeoutExpired:
            self.fail("closing the game's window (%#x) did not quit the app" % window.id)

    def test_a_second_start_brings_the_window_back_to_the_front(self):
        window = self.start_windowed("start before a second start")
        monitor = self.shell.monitors()[0]
        other = OtherWindow(self.shell.x, Rect(monitor.x + 20, monitor.y + 20, 260, 120))
        try:
            self.shell.click(*other.rect().center)
            wait_until(lambda: self.shell.active_window() != window.id, 5, "the other window takes the focus")
            self.assertEqual(self.app.start_again(), 0)
            wait_until(lambda: self.shell.active_window() == window.id, 10,
                       "a second start brings the game's window to the front")
            self.assertTrue(self.app.running())
        finally:
            other.close()

    def test_an_autostart_without_a_tray_gives_up_quietly(self):
        started = time.monotonic()
        self.app.start("--autostart")
        try:
            self.app.process.wait(AUTOSTART_PATIENCE + 20)
        except subprocess.TimeoutExpired:
            self.fail("an autostarted copy with no tray kept running")
        waited = time.monotonic() - started
        self.assertGreaterEqual(waited, AUTOSTART_PATIENCE - 1, "it gave the tray no time to come")
        self.assertIsNone(self.app.game_window(), "an autostarted copy opened a window")
        self.assertFalse(os.path.exists(LOGIN_ITEM), "an autostarted copy with no tray registered a login item")

    @unittest.skipUnless(os.environ.get("TEMBRIX_SHELL") == "notray", "trayer needs a plain X server")
    def test_a_tray_that_comes_later_gets_the_icon(self):
        self.start_windowed("start before a tray comes")
        tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                 "--height", "28", "--SetDockType", "true", "--transparent", "false"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.others.append(tray)

        wait_until(self.shell.icon_rect, 20, "the icon shows in the tray that came", interval=0.3)


if __name__ == "__main__":
    unittest.main(verbosity=2)
