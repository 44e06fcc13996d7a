#!/usr/bin/python3
"""Tembrix in GNOME Shell 43 with the AppIndicator extension, on Wayland with
XWayland (scripts/shells/gnome.sh). The extension opens its own rendering of
the item's menu on a single click and activates the item on a double click:
the menu's first entry must open the game too. The extension also drops a
new item now and then: the app must register it again."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from image import Rect  # noqa: E402
from shelltest import ShellTests, wait_until  # noqa: E402


class Gnome(ShellTests, unittest.TestCase):
    def test_1_the_icon_is_drawn_on_the_extensions_button(self):
        icon = self.find_icon()
        button = self.shell.item_rect()
        self.assertIsNotNone(button, "the extension shows no item with the Id tembrix")
        self.assertTrue(button.contains(icon), "icon %s drawn outside its button %s" % (icon, button))

    def test_7_the_menus_first_entry_opens_the_game(self):
        icon = self.find_icon()
        self.close_popup()
        self.shell.click(*icon.center)
        wait_until(self.shell.menu_shown, 10, "a single click opens the item's menu")
        # As a person would, once the menu has come: the extension may still
        # be building its entries anew from the layout the app sends when
        # the menu opens, and a click on an entry it then replaces is lost.
        time.sleep(0.5)
        entries = self.shell.menu_entries()
        labels = [label for label, _ in entries]
        self.assertEqual(labels[:2], ["Open Tembrix", "-"], "the menu reads %s" % labels)
        entry = Rect(*entries[0][1])

        def choose():
            self.shell.click(*entry.center)

        try:
            self.open_popup("menu entry", choose, placed=True)
        finally:
            if self.shell.menu_shown():
                self.shell.dismiss_menu()

    def test_8_an_item_the_extension_dropped_comes_back(self):
        self.find_icon()
        self.shell.drop_item()
        wait_until(lambda: self.shell.item_rect() is None, 10, "the extension drops the item")
        wait_until(self.shell.item_rect, 20, "the app registers its item again", interval=0.2)
        self.__class__.icon = None
        self.find_icon()


if __name__ == "__main__":
    unittest.main(verbosity=2)
