#!/usr/bin/env python3
"""Two (then three) Tembrix processes with the LAN fixture page find each
other through the avahi-daemon of scripts/lan-test-services.sh and play over
loopback TCP. Each page reports its LAN events to a small HTTP server here.

Checks: the host advertises and avahi-browse sees it; the guest finds and
joins it; values travel both ways unchanged (non-ASCII text and line feeds
included); a third instance does not see the host while it has a guest, and
the host hears nothing of it; a guest that dies gives the host "closed", and
the third then sees the host and joins it. Prints the page-to-page round trip
and the sustained frame rate (no timed assertions).

Needs DISPLAY, TEMBRIX_LAN_SERVICES (the test services) and the built app;
exits 77 (skipped) without them. Each instance runs in its own UTS namespace
with its own host name (so their service names differ), its own session bus,
HOME and XDG folders."""
import sys

import lan_apps

BURST = 20000


def main():
    if lan_apps.skipped():
        return lan_apps.SKIP

    with lan_apps.Apps(lan_apps.fixture("lan")) as apps:
        return run(apps)


def run(apps):
    reports = apps.reports
    event = reports.event

    def launch(role, hostname):
        apps.launch(role, hostname, HOST="Alpha #")

    stop = apps.stop
    launch("host", "Alpha")
    hosting = event("host", lambda e: e["ev"] in ("hosting", "error"),
                    "hosting (the page loaded but LAN never answered? check that the game view "
                    "dispatches \"lan\" to handleLanCommand)")
    assert hosting["ev"] == "hosting", hosting
    name = hosting["name"]
    assert name.startswith("Alpha #"), name
    browsed = lan_apps.browse()
    assert any("Alpha\\032\\035" in line for line in browsed), browsed

    launch("guest", "Bravo")
    event("guest", lambda e: e["ev"] == "peers" and name in e["list"], "peers with the host")
    event("guest", lambda e: e == {"ev": "connected", "role": "guest"}, "connected as guest")
    event("host", lambda e: e == {"ev": "connected", "role": "host"}, "connected as host")
    event("guest", lambda e: e == {"ev": "msg", "data": {"from": "host", "text": "Merhaba, çağ!\nİkinci satır"}},
          "the host's value")
    event("host", lambda e: e == {"ev": "msg", "data": ["guest", {"şey": 1}]}, "the guest's value")

    pings = reports.wait(lambda s: next((b for (r, k, b) in s if k == "pings"), None), 60, "round trips")
    burst = reports.wait(lambda s: next((b for (r, k, b) in s if k == "burst"), None), 120, "the burst")
    assert burst["received"] == BURST, burst
    seconds = max(burst["last"] - burst["sent"], 1) / 1000
    print(f"page-to-page round trip: mean {pings['mean']:.3f} ms, median {pings['median']:.2f} ms, "
          f"p90 {pings['p90']:.2f} ms (the page's clock ticks in whole ms)")
    posted = reports.wait(lambda s: next((b for (r, k, b) in s if k == "posted"), None), 10, "posting time")
    posting = max(posted["posted"] - posted["sent"], 1) / 1000
    print(f"page-to-page frames: {BURST} in {seconds:.3f} s = {BURST / seconds:.0f} frames/s, none lost "
          f"(the sending page posted them in {posting:.3f} s = {BURST / posting:.0f} sends/s)")

    # A third instance does not see the linked host; the host hears nothing.
    # Under load Debian 12's avahi-daemon has at times handed a new browser
    # the withdrawn service for a few seconds: then the listing must go
    # within them, and the third, which joins what it sees, is told that
    # the host is busy.
    host_heard = len(reports.events("host"))
    launch("third", "Charlie")
    reports.drain(5)
    third = reports.events("third")
    if [e for e in third if e["ev"] == "peers" and name in e["list"]]:
        reports.wait(lambda _: next((e for e in reversed(reports.events("third")) if e["ev"] == "peers"),
                                               {"list": [name]})["list"].count(name) == 0, 15, "the listing goes")
        third = reports.events("third")
        assert {"ev": "msg", "data": {"t": "busy"}} in third, \
            {"third": third, "host": reports.events("host"), "listed now": lan_apps.browse()}
        print(f"note: avahi listed the linked host to the third for a moment; it was told busy: {third}")
    else:
        assert not [e for e in third if e["ev"] in ("connected", "closed")], third
    assert len(reports.events("host")) == host_heard, reports.events("host")[host_heard:]

    # The guest dies: the host hears "closed", is listed again and the third
    # joins it.
    stop("guest")
    event("host", lambda e: e["ev"] == "closed", "closed after the guest died")
    event("third", lambda e: e == {"ev": "connected", "role": "guest"}, "the third connected")
    event("host", lambda e: e == {"ev": "connected", "role": "host"}, "the host connected again")
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
