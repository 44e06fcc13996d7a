"""XFCE 4.18 on Xvfb (scripts/shells/xfce.sh): the panel's Status Tray draws
the item; xdotool clicks it where it is drawn."""
from xorg import XorgShell


class Driver(XorgShell):
    name = "xfce"
