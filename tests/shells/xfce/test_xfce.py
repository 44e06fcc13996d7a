#!/usr/bin/python3
"""Tembrix in the XFCE 4.18 panel's Status Tray (scripts/shells/xfce.sh):
as a StatusNotifierItem, or as an XEmbed icon when the session bus refuses
the watcher names (TEMBRIX_SHELL_TRAY=xembed); on the screen set-ups that
xfce.sh makes (a short screen, a scale of 2, two monitors)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from shelltest import ShellTests  # noqa: E402


class Xfce(ShellTests, unittest.TestCase):
    pass


if __name__ == "__main__":
    unittest.main(verbosity=2)
