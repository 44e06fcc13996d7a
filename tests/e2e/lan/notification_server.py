#!/usr/bin/python3
"""A notification server for the tests, on the session bus it is started in:
org.freedesktop.Notifications, and with --gtk org.gtk.Notifications too (as
GNOME Shell offers both). Every call it takes is reported to the test's
report server (POST /ROLE/call, lan_apps.Reports); the test's commands (GET
/ROLE/next) choose the last notification as a user would by clicking it:
"click" emits ActivationToken and ActionInvoked "default" for a notification
of org.freedesktop.Notifications, and for one of org.gtk.Notifications calls
org.freedesktop.Application.ActivateAction on the app, as GNOME Shell does.

Usage: notification_server.py PORT ROLE [--gtk]"""
import json
import sys
import threading
import urllib.error
import urllib.request

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

FDO_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>"""

GTK_XML = """
<node>
  <interface name="org.gtk.Notifications">
    <method name="AddNotification">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    </method>
    <method name="RemoveNotification"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>"""

TOKEN = "notification-test-token"


class Server:
    def __init__(self, port, role, gtk):
        self.base = f"http://127.0.0.1:{port}/{role}"
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.last = None  # ("fdo", id) or ("gtk", app id, notification)
        self.next_id = 1
        fdo = Gio.DBusNodeInfo.new_for_xml(FDO_XML).interfaces[0]
        self.bus.register_object("/org/freedesktop/Notifications", fdo, self.on_call)
        names = ["org.freedesktop.Notifications"]
        if gtk:
            self.bus.register_object("/org/gtk/Notifications", Gio.DBusNodeInfo.new_for_xml(GTK_XML).interfaces[0],
                                     self.on_call)
            names.append("org.gtk.Notifications")
        for name in names:
            reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "RequestName", GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"),
                                       Gio.DBusCallFlags.NONE, -1, None)
            assert reply.unpack()[0] == 1, f"{name} is taken"
        self.post("ready", {"names": names})

    def post(self, kind, body):
        data = json.dumps(body).encode("utf-8")
        request = urllib.request.Request(f"{self.base}/{kind}", data=data, method="POST")
        try:
            urllib.request.urlopen(request, timeout=10).read()
        except (urllib.error.URLError, OSError):
            pass

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        args = parameters.unpack()
        self.post("call", {"interface": interface, "method": method, "args": args})
        if method == "Notify":
            number = args[1] or self.next_id
            self.next_id = max(self.next_id, number) + 1
            self.last = ("fdo", number)
            invocation.return_value(GLib.Variant("(u)", (number,)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test", "tembrix", "1", "1.2")))
        elif method == "AddNotification":
            self.last = ("gtk", args[0], args[2])
            invocation.return_value(None)
        else:
            invocation.return_value(None)

    def click(self):
        if not self.last:
            self.post("clicked", {"error": "no notification"})
            return False
        if self.last[0] == "fdo":
            number = self.last[1]
            for signal in ("ActivationToken", "ActionInvoked"):
                text = TOKEN if signal == "ActivationToken" else "default"
                self.bus.emit_signal(None, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                     signal, GLib.Variant("(us)", (number, text)))
        else:
            app, notification = self.last[1], self.last[2]
            action = notification["default-action"]
            target = notification.get("default-action-target")
            assert action.startswith("app."), action
            path = "/" + app.replace(".", "/").replace("-", "_")
            parameters = [GLib.Variant("s", target)] if isinstance(target, str) else []
            self.bus.call_sync(app, path, "org.freedesktop.Application", "ActivateAction",
                               GLib.Variant("(sava{sv})", (action[4:], parameters,
                                                           {"activation-token": GLib.Variant("s", TOKEN)})),
                               None, Gio.DBusCallFlags.NONE, 10000, None)
        self.post("clicked", {"route": self.last[0]})
        return False

    def commands(self):
        while True:
            try:
                with urllib.request.urlopen(f"{self.base}/next", timeout=30) as answer:
                    text = answer.read().decode("utf-8") if answer.status == 200 else ""
            except (urllib.error.URLError, OSError):
                text = ""
            if text == "click":
                GLib.idle_add(self.click)


def main():
    port, role = sys.argv[1], sys.argv[2]
    server = Server(port, role, "--gtk" in sys.argv[3:])
    threading.Thread(target=server.commands, daemon=True).start()
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
