#!/usr/bin/env python3
"""A page that reloads while it hosts (the high-score reset reloads it) takes
the LAN down with it: once the new page is loading, the service is no longer
advertised (avahi-browse stops listing it), the port refuses connections, and
the new page hears nothing of the old link; hosting again from it works.

Needs DISPLAY, TEMBRIX_LAN_SERVICES (the test services) and the built app;
exits 77 (skipped) without them."""
import socket
import sys
import time

import lan_apps


def listed():
    return [line for line in lan_apps.browse(resolve=True) if line.startswith("=") and "Alpha\\032\\035" in line]


def connects(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5):
            return True
    except ConnectionRefusedError:
        return False


def main():
    if lan_apps.skipped():
        return lan_apps.SKIP
    with lan_apps.Apps(lan_apps.fixture("lan-reload")) as apps:
        reports = apps.reports
        hosting = lan_apps.host_on_reload_page(apps)
        assert hosting == {"load": "first", "ev": "hosting", "name": hosting["name"]}, hosting
        services = reports.wait(lambda _: listed(), 30, "avahi-browse listing the service")
        port = int(services[0].split(";")[8])
        assert connects(port), "the listener takes connections while the page hosts"
        reports.event("host", lambda e: e["ev"] == "closed", "closed after the probe connection")

        apps.command("host", "reload")
        reports.wait(lambda s: any(r == "host" and k == "loaded" and b["load"] == "reloaded" for (r, k, b) in s),
                     30, "the reloaded page")
        # A goodbye takes the service out of the daemon's cache within a second or so.
        deadline = time.monotonic() + 10
        while listed() and time.monotonic() < deadline:
            time.sleep(0.2)
        assert not listed(), "avahi-browse still lists the service of a page that is gone"
        assert not connects(port), "the old listener still takes connections"
        reports.drain(0.5)
        heard = [e for e in reports.events("host") if e["load"] == "reloaded"]
        assert heard == [], heard

        # The new page and the native side agree that nothing is hosted: hosting
        # again works, under the same name.
        apps.command("host", "host")
        again = reports.event("host", lambda e: e["load"] == "reloaded", "hosting from the reloaded page")
        assert again == {"load": "reloaded", "ev": "hosting", "name": hosting["name"]}, again
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
