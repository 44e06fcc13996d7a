#!/usr/bin/env python3
"""The app hosting, a raw peer on the advertised port: a frame body of
exactly 1 MiB reaches the page whole; a longer one (2 MiB here) ends the link
with the too-large error then "closed", without the page seeing any of it,
and the app closes the socket without waiting for the rest. The listener stays
up: each case links again.

Needs DISPLAY, TEMBRIX_LAN_SERVICES (the test services) and the built app;
exits 77 (skipped) without them."""
import socket
import sys
import time

import lan_apps

MiB = 1024 * 1024
TOO_LARGE = "The peer sent a message that is too large; the link was closed"


def string_frame(body_bytes):
    """The frame ["xx…"] whose body (before the line feed) is body_bytes long."""
    return b'["' + b"x" * (body_bytes - 4) + b'"]\n'


# (name, body length, whether the page gets it; otherwise the link is cut)
CASES = [
    ("a body of exactly 1 MiB", MiB, True),
    ("a body of 2 MiB", 2 * MiB, False),
]


def advertised_port():
    for line in lan_apps.browse(resolve=True):
        fields = line.split(";")
        if line.startswith("=") and len(fields) > 8:
            return int(fields[8])
    return None


def closed_by_app(peer, timeout):
    """Whether the app ends the connection (end of stream or reset) in time."""
    peer.settimeout(timeout)
    try:
        while peer.recv(65536):
            pass
        return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


def main():
    if lan_apps.skipped():
        return lan_apps.SKIP
    # The reload fixture hosts at its first load and reports every LAN event.
    with lan_apps.Apps(lan_apps.fixture("lan-reload")) as apps:
        reports = apps.reports
        lan_apps.host_on_reload_page(apps)
        port = None
        deadline = time.monotonic() + 30
        while port is None and time.monotonic() < deadline:
            port = advertised_port()
        assert port, "avahi-browse does not list the service"

        for name, size, arrives in CASES:
            seen = len(reports.events("host"))
            peer = socket.create_connection(("127.0.0.1", port), timeout=30)
            try:
                reports.wait(lambda _: any(e["ev"] == "connected" for e in reports.events("host")[seen:]), 30,
                             f"{name}: connected")
                try:
                    peer.sendall(string_frame(size))
                except (BrokenPipeError, ConnectionResetError):
                    assert not arrives, f"{name}: the app cut the link while the frame was on its way"
                if arrives:
                    reports.wait(lambda _: any(e["ev"] == "msg" for e in reports.events("host")[seen:]), 60,
                                 f"{name}: the message in the page")
                    peer.shutdown(socket.SHUT_WR)
                else:
                    assert closed_by_app(peer, 30), f"{name}: the app keeps the link open"
                reports.wait(lambda _: any(e["ev"] == "closed" for e in reports.events("host")[seen:]), 30,
                             f"{name}: closed")
            finally:
                peer.close()
            events = [e for e in reports.events("host")[seen:] if e["ev"] != "connected"]
            if arrives:
                assert [e["ev"] for e in events] == ["msg", "closed"], f"{name}: {[e['ev'] for e in events]}"
                assert events[0]["data"] == ["x" * (size - 4)], f"{name}: the message came changed"
            else:
                assert events == [{"load": "first", "ev": "error", "text": TOO_LARGE},
                                  {"load": "first", "ev": "closed"}], f"{name}: {events}"
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
