#!/usr/bin/python3
"""Tembrix in sway (1.7 and later) with swaybar's tray, or waybar's
(scripts/shells/sway.sh), the bar at the top or at the bottom
(TEMBRIX_SHELL_PANEL). The app runs on Wayland there, its popup a layer
surface hung from the bar and, with swaybar, its menu hung from a tiny layer
surface at the icon, so both are this app's own placement (waybar draws the
menu itself, at the pointer): the
checks every shell gets, and where the menu goes, the keys, the game moving
into a window and back, and a start before any click."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from image import Rect  # noqa: E402
from shelltest import ARTIFACTS, NEAR_ICON, ShellTests, wait_until, window_rect  # noqa: E402

DARK = 100  # a menu entry's text is darker than this in every channel
LIGHT = 200  # the menu's ground is lighter than this in every channel


class Sway(ShellTests, unittest.TestCase):
    def elsewhere(self):
        """A point on the desktop, left of where the popup and menu go."""
        monitor = self.shell.monitors()[0]
        return monitor.x + monitor.width // 8, monitor.y + monitor.height // 2

    def open_menu(self, icon):
        """Right-clicks the icon and waits until the menu is drawn in full;
        returns the screen before and the menu's box."""
        self.shell.move(*icon.center)  # the pointer rests on the icon before and after
        time.sleep(0.5)
        before = self.shell.screenshot()
        self.shell.click(*icon.center, button=3)
        wait_until(lambda: self.shell.changed(before), 10, "the right click shows a menu", interval=0.2)
        time.sleep(0.5)
        return before, self.shell.changed(before)

    def first_entry(self, menu, pointer):
        """The first line of text in the menu: its first entry. Text is dark
        on the menu's light ground; the menu's shadow, dark too, lies on the
        desktop and the bar, and the pointer's outline is left out."""
        shot = self.shell.screenshot()
        cursor = Rect(pointer[0] - 2, pointer[1] - 2, 28, 36)

        def dark(x, y):
            return all(channel < DARK for channel in shot.pixel(x, y))

        def light(x, y):
            return menu.contains_point(x, y) and all(channel > LIGHT for channel in shot.pixel(x, y))

        for y in range(menu.y, menu.bottom):
            for x in range(menu.x, menu.right):
                if dark(x, y) and light(x - 4, y) and light(x, y - 4) and not cursor.contains_point(x, y):
                    return x + 10, y + 4
        self.fail("no text in the menu %s" % (menu,))

    def test_5_right_click_shows_the_menu(self):
        """Beside the bar at the icon; closed by a click elsewhere; its first
        entry, "Open Tembrix", opens the game at the icon."""
        icon = self.find_icon()
        self.close_popup()
        before, menu = self.open_menu(icon)
        self.shell.screenshot().save(os.path.join(ARTIFACTS, "menu.png"))
        self.assertIsNone(self.app.shown_popup(), "the right click opened the popup")
        if self.shell.bar_draws_menus:
            # waybar draws the item's menu itself, at the pointer: where it
            # goes is waybar's choice.
            self.assertLessEqual(menu.gap(icon), NEAR_ICON, "menu %s far from the icon %s" % (menu, icon))
        else:
            self.assertFalse(menu.intersects(icon), "menu %s covers the icon %s" % (menu, icon))
            self.assertFalse(menu.intersects(self.shell.bar), "menu %s covers the bar %s" % (menu, self.shell.bar))
            self.assertLessEqual(menu.gap(icon), NEAR_ICON, "menu %s far from the icon %s" % (menu, icon))

        self.shell.click(*self.elsewhere())
        self.shell.move(*icon.center)  # where it was before
        wait_until(lambda: not self.shell.changed(before, menu), 10, "a click elsewhere closes the menu")
        time.sleep(1)  # as a person would before the next click on the icon

        _, menu = self.open_menu(icon)
        entry = self.first_entry(menu, icon.center)
        self.open_popup("menu entry", lambda: self.shell.click(*entry), placed=True)

    def test_7_keys_reach_the_popup(self):
        icon = self.find_icon()
        self.open_popup("click for keys", lambda: self.shell.open_item(icon), placed=True)
        since = self.shell.reports.mark()
        self.shell.key("a")
        self.shell.reports.wait("key", "a", since)

    def test_8_the_game_moves_into_a_window_and_back(self):
        icon = self.find_icon()
        reports = self.shell.reports
        popup = self.open_popup("click before a detach", lambda: self.shell.open_item(icon), placed=True)
        since = reports.mark()
        self.shell.click(popup.x + 20, popup.y + 20)  # the page's detach square
        reports.wait("mode", "true", since)
        window = wait_until(self.app.shown_game_window, 10, "the game window shows")
        window = window_rect(window)
        # The page fills the window (a tile of sway's), and the popup is gone.
        wait_until(lambda: self.shell.window_pixels(window).share(self.shell.page_colours, window) > 0.9, 10,
                   "the window %s shows the page" % (window,))
        wait_until(lambda: self.app.shown_popup() is None, 10, "the popup hides once the window shows")

        def window_focused():
            shown = self.app.shown_game_window()
            return shown is not None and self.shell.has_focus(shown)
        wait_until(window_focused, 10, "the window has the focus")
        since = reports.mark()
        self.shell.key("a")
        reports.wait("key", "a", since, timeout=10)

        since = reports.mark()
        self.shell.click(window.x + 20, window.y + 20)  # back into the popup, shown at the icon
        reports.wait("mode", "false", since)
        wait_until(lambda: not self.app.shown_game_window(), 10, "the game window goes")
        back = window_rect(wait_until(self.app.shown_popup, 10, "the popup shows after the attach"))
        # Where and as large as before, whatever size the window had.
        self.assertEqual(back, popup, "the popup is at %s after the attach, %s before" % (back, popup))
        wait_until(lambda: reports.last("focus") == "true", 10, "the popup has the focus")
        since = reports.mark()
        self.shell.key("a")
        reports.wait("key", "a", since, timeout=10)
        self.close_popup()

    def test_9_a_start_before_any_click_shows_the_game_at_the_bars_corner(self):
        """With no click yet, the popup goes to the right end of the bar,
        which sway's IPC tells (layer shell tells no client where it is)."""
        cls = self.__class__
        cls.app.stop()
        cls.app = self.shell.start_app()
        cls.icon, cls.opened = None, False
        self.find_icon()
        started = time.monotonic()
        self.assertEqual(self.app.start_again(), 0)
        window = self.wait_shown_and_painted(started, "second start before any click")
        self.assert_focused(window, "the popup")
        popup = window_rect(window)
        monitor = self.shell.monitors()[0]
        self.assertEqual(popup.right, monitor.right, "popup %s is not at the right end" % (popup,))
        self.assertFalse(popup.intersects(self.shell.bar), "popup %s covers the bar" % (popup,))
        if self.shell.side == "top":
            self.assertEqual(popup.y, self.shell.bar.bottom, "popup %s is not beside the bar" % (popup,))
        else:
            self.assertEqual(popup.bottom, self.shell.bar.y, "popup %s is not beside the bar" % (popup,))
        self.close_popup()


if __name__ == "__main__":
    unittest.main(verbosity=2)
