#!/usr/bin/env python3
"""A host whose page shows another game than the one it hosts hears of its
guest through a desktop notification, and clicking it shows the hosted game.

Two Tembrix processes with the shipped page; the host's session bus holds a
notification server of the test's own (notification_server.py). Each case
takes another way to the desktop: GNotification handed by GLib to
org.freedesktop.Notifications; org.gtk.Notifications (GNOME Shell's) offered
but no desktop entry named by the app id, so the app calls
org.freedesktop.Notifications itself; and that entry installed, so the
notification goes to org.gtk.Notifications and its click comes back as the
app's action. English and Turkish texts.

Needs DISPLAY, TEMBRIX_LAN_SERVICES (the test services) and the built app;
exits 77 (skipped) without them."""
import os
import shlex
import sys

import lan_apps

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_server.py")
# GLib reads an entry only when its Exec names a program that exists.
ENTRY = "[Desktop Entry]\nType=Application\nName=Tembrix\nExec={}\nIcon=tembrix\nNoDisplay=true\n"

# What the server offers, whether the app's desktop entry is installed, the host's language, the
# game hosted, the call that carries the notification and the text it shows.
CASES = [
    ("gnotification to org.freedesktop.Notifications", False, False, "en", "memory",
     "org.freedesktop.Notifications", "Ayşe wants to play Memory"),
    ("org.freedesktop.Notifications without a desktop entry", True, False, "tr", "memory",
     "org.freedesktop.Notifications", "Ayşe Hafıza oynamak istiyor"),
    ("gnotification to org.gtk.Notifications", True, True, "en", "reversi",
     "org.gtk.Notifications", "Ayşe wants to play Reversi"),
]


def main():
    if lan_apps.skipped():
        return lan_apps.SKIP
    for case in CASES:
        print("case:", case[0], flush=True)
        with lan_apps.shipped_page_apps() as apps:
            run(apps, *case)
    return 0


def run(apps, what, gtk_server, entry, language, game, interface, text):
    reports = apps.reports
    ask, until, since = lan_apps.page_queries(apps)

    server = f"/usr/bin/python3 {shlex.quote(SERVER)} {apps.port} notifier" + (" --gtk" if gtk_server else "")
    apps.launch("host", "Alpha", companion=server, environment={"LANGUAGE": language, "LANG": "C.UTF-8"},
                home_files={".local/share/applications/app.tembrix.Tembrix.desktop":
                            ENTRY.format(os.path.abspath(lan_apps.app_path()))} if entry else None)
    reports.report("notifier", "ready")
    ask("host", f"(TembrixUI.shell.open('{game}'), TembrixUI.shell.current().setMode('lan'), "
                "TembrixUI.lan.cmd('host'))")
    hosting = reports.event("host", lambda e: e["ev"] in ("hosting", "error"), "hosting")
    assert hosting["ev"] == "hosting", hosting
    # The host's player turns to another game while waiting.
    ask("host", "(TembrixUI.shell.open('snake'), true)")

    apps.launch("guest", "Bravo")
    ask("guest", f"(TembrixUI.store.setPref('lanName', 'Ayşe'), TembrixUI.shell.open('{game}'), "
                 "TembrixUI.shell.current().setMode('lan'), true)")
    reports.event("guest", lambda e: e["ev"] == "peers" and hosting["name"] in e["list"], "the host listed")
    start = len(reports.seen)
    ask("guest", f"TembrixUI.lan.cmd('join', {hosting['name']!r})")
    since("host", "event", start, lambda e: e == {"ev": "connected", "role": "host"}, "connected")

    call = since("notifier", "call", 0, lambda c: c["method"] in ("Notify", "AddNotification"), "a notification")
    assert call["interface"] == interface, (what, call)
    shown = call["args"][3] if call["method"] == "Notify" else call["args"][2]["title"]
    assert shown == text, (what, shown)
    if call["method"] == "Notify":
        assert "default" in call["args"][5], call
    # One notification for one guest, and never both ways.
    reports.drain(2)
    calls = [b for (r, k, b) in reports.seen if r == "notifier" and k == "call"
             and b["method"] in ("Notify", "AddNotification")]
    assert len(calls) == 1, (what, calls)
    assert ask("host", "TembrixUI.shell.currentId()") == "snake"
    # The guest's window, opened last, is in front.
    until("guest", "document.hasFocus()", "the guest's window in front")
    assert not ask("host", "document.hasFocus()")

    apps.command("notifier", "click")
    clicked = reports.report("notifier", "clicked")
    assert "error" not in clicked, clicked
    until("host", f"TembrixUI.shell.currentId() === '{game}' && "
                  f"!document.querySelector('.game-{game} .{'mem' if game == 'memory' else 'rv'}-play').hidden",
          f"{what}: the host shows {game}'s board")
    until("host", "document.hasFocus()", f"{what}: the host's window is in front")


if __name__ == "__main__":
    sys.exit(main())
