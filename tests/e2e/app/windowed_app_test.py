#!/usr/bin/env python3
"""Tembrix in a session with no system tray at all (no StatusNotifierItem
host, no XEmbed tray), as the user meets it: a start opens the game in its
window, a second start brings that window back, closing it quits the app, and
the login item waits for a panel before it gives up quietly. Runs inside the
private test session (scripts/test-session.sh), which has no tray."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.environ.get("TEMBRIX_BUILD_DIR", "build")
SOURCE = os.environ.get("TEMBRIX_SOURCE_DIR", ".")
BINARY = os.path.abspath(os.path.join(BUILD, "tembrix"))


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else None


def wait_for(check, limit=30):
    deadline = time.monotonic() + limit
    while True:
        value = check()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.2)


def game_windows():
    """The visible windows that hold the game (role tembrix-game)."""
    found = run("xdotool", "search", "--onlyvisible", "--name", "^Tembrix$") or ""
    return [w for w in found.split() if "tembrix-game" in (run("xprop", "-id", w, "WM_WINDOW_ROLE") or "")]


def active_window():
    return run("xdotool", "getactivewindow")


class WindowedApp(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.TemporaryDirectory()
        self.config = os.path.join(self.home.name, "config")
        self.env = dict(os.environ, XDG_CONFIG_HOME=self.config,
                        XDG_DATA_HOME=os.path.join(self.home.name, "data"),
                        TEMBRIX_RESOURCE_DIR=os.path.join(SOURCE, "tests/fixtures/page"))
        self.app = None

    def tearDown(self):
        if self.app and self.app.poll() is None:
            self.app.terminate()
            self.app.wait(10)
        self.home.cleanup()

    def start(self, *arguments):
        return subprocess.Popen([BINARY, *arguments], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def test_without_a_tray_the_window_is_the_app(self):
        self.app = self.start()
        window = wait_for(lambda: (game_windows() or [None])[0])
        self.assertIsNotNone(window, "no game window opened")
        self.assertTrue(wait_for(lambda: active_window() == window), "the game window is not active")

        # Put away, it comes back with a second start, which then exits.
        run("xdotool", "windowminimize", "--sync", window)
        self.assertTrue(wait_for(lambda: not game_windows()))
        again = subprocess.run([BINARY], env=self.env, timeout=60)
        self.assertEqual(again.returncode, 0)
        self.assertTrue(wait_for(lambda: game_windows() == [window]), "the second start did not show the game")
        self.assertTrue(wait_for(lambda: active_window() == window))

        # The login item starting while the app runs changes nothing.
        login = subprocess.run([BINARY, "--autostart"], env=self.env, timeout=60)
        self.assertEqual(login.returncode, 0)
        self.assertEqual(game_windows(), [window])

        # Closing the window quits the app.
        run("xdotool", "windowactivate", "--sync", window)
        run("xdotool", "key", "alt+F4")  # the window manager's close, as a user would
        self.assertEqual(self.app.wait(30), 0)

        # It registered no login item: without a tray it could not be reached at login.
        self.assertFalse(os.path.exists(os.path.join(self.config, "autostart", "tembrix.desktop")))
        stored = os.path.join(self.config, "tembrix", "defaults.json")
        if os.path.exists(stored):
            with open(stored) as settings:
                self.assertNotIn("launchAtLoginConfigured", settings.read())

    def test_at_login_without_a_tray_it_waits_then_leaves_quietly(self):
        self.app = self.start("--autostart")
        time.sleep(5)
        self.assertIsNone(self.app.poll(), "it gave up on the panel at once")
        self.assertEqual(game_windows(), [])
        self.assertEqual(self.app.wait(60), 0)
        self.assertEqual(game_windows(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
