#!/usr/bin/python3
"""Evaluates JavaScript inside GNOME Shell (run with --unsafe-mode, which
opens org.gnome.Shell.Eval) on the session bus and prints the result: a
string as it is, anything else as JSON.

    gnome_eval.py EXPRESSION            prints the result; exit 1 if it threw
    gnome_eval.py --expect TEXT EXPR    exit 0 only if the printed result is TEXT
"""
import json
import sys

from gi.repository import Gio, GLib


def evaluate(expression, timeout_ms=10000):
    """Returns (succeeded, result text) of EXPRESSION evaluated in the shell."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                          GLib.Variant("(s)", (expression,)), GLib.VariantType("(bs)"),
                          Gio.DBusCallFlags.NONE, timeout_ms, None)
    ok, result = reply.unpack()
    if ok and result.startswith('"'):
        result = json.loads(result)
    return ok, result


def main(argv):
    expect = None
    if len(argv) == 4 and argv[1] == "--expect":
        expect, argv = argv[2], argv[:1] + argv[3:]
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        ok, result = evaluate(argv[1])
    except GLib.Error as error:
        print(error.message, file=sys.stderr)
        return 1
    print(result)
    if expect is not None:
        return 0 if ok and result == expect else 1
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
