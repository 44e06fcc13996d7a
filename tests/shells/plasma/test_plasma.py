#!/usr/bin/python3
"""Tembrix in Plasma 5.27's system tray on KWin Wayland, with XWayland
(scripts/shells/plasma.sh). A left click on the item activates it; the
tray draws the item's menu itself on a right click."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shelltest import ShellTests  # noqa: E402


class Plasma(ShellTests, unittest.TestCase):
    pass


if __name__ == "__main__":
    unittest.main(verbosity=2)
