"""Xvfb with openbox and no tray at all (scripts/shells/notray.sh)."""
from xorg import XorgShell


class Driver(XorgShell):
    name = "notray"
