#!/usr/bin/env python3
"""A game picked up again after the network went away: two Tembrix processes
on the shipped page play Connect Four over the LAN (through the avahi-daemon of
scripts/lan-test-services.sh), make three moves, and then every packet of
their link is dropped with nftables for OUTAGE seconds, as when one computer
leaves the Wi-Fi and comes back. Prints, for each outage, the time from the
drop to each side's "closed", and from the drop and from the network's return
to the guest joined again, to both pages' "is back" notice and to the guest's
board showing the kept game (its board and whose turn it is).

The host keeps a dropped game for two minutes, so outages must stay under 120
seconds; the default is one of 20 s and one of 100 s.

    scripts/lan-test-services.sh scripts/test-session.sh \\
        env TEMBRIX_BUILD_DIR=build TEMBRIX_SOURCE_DIR=. python3 bench/lan/pickup_bench.py [OUTAGE...]
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "lan"))
import lan_apps  # noqa: E402

GAME = "TembrixUI.shell.current()"
TEXTS = "Tembrix.i18n.STRINGS"
KEPT_FOR = 120


def cut(port):
    rules = (f"table inet tbx_pickup {{\n chain in {{\n  type filter hook input priority 0; policy accept;\n"
             f"  tcp dport {port} drop\n  tcp sport {port} drop\n }}\n}}\n")
    subprocess.run(["nft", "-f", "-"], input=rules, text=True, check=True)


def mend():
    subprocess.run(["nft", "delete", "table", "inet", "tbx_pickup"], check=True)


def main():
    outages = [float(a) for a in sys.argv[1:]] or [20.0, 100.0]
    if any(o >= KEPT_FOR for o in outages):
        print(f"an outage must be shorter than the {KEPT_FOR} s the host keeps the game")
        return 2
    if lan_apps.skipped():
        return lan_apps.SKIP
    if not shutil.which("nft"):
        print("skipped: needs nft")
        return lan_apps.SKIP
    with lan_apps.shipped_page_apps() as apps:
        return run(apps, outages)


def run(apps, outages):
    reports = apps.reports
    ask, until, since = lan_apps.page_queries(apps)

    name = lan_apps.connect4_host_and_guest(apps, ask, "Ayşe")
    start = len(reports.seen)
    ask("guest", f"TembrixUI.lan.cmd('join', {name!r})")
    since("guest", "event", start, lambda e: e == {"ev": "connected", "role": "guest"}, "connected")
    since("host", "event", start, lambda e: e == {"ev": "connected", "role": "host"}, "connected")
    back = ask("host", f"[{TEXTS}.en.lanBack, {TEXTS}.tr.lanBack]")

    moves = 0
    for outage in outages:
        # Three moves by whoever's turn it is (the host plays red, 1).
        for col in (3, 4, 2):
            mover, other = ("host", "guest") if ask("host", f"{GAME}.state().turn === 1") else ("guest", "host")
            ask(mover, f"{GAME}.drop({col})")
            moves += 1
            until(other, f"{GAME}.state().moves === {moves}", f"move {moves} arrives")
        kept = ask("host", f"JSON.stringify([{GAME}.state().board, {GAME}.state().turn])")
        start = len(reports.seen)
        cut(lan_apps.link_port())
        dropped = time.monotonic()
        closed = {}
        for role in ("host", "guest"):
            since(role, "event", start, lambda e: e == {"ev": "closed"}, "closed after the drop", timeout=30)
            closed[role] = time.monotonic() - dropped
        time.sleep(max(0.0, outage - (time.monotonic() - dropped)))
        mend()
        mended = time.monotonic()
        since("guest", "event", start, lambda e: e == {"ev": "connected", "role": "guest"}, "joined again",
              timeout=KEPT_FOR)
        joined = time.monotonic()
        for role, other in (("host", "Ayşe"), ("guest", "Alpha")):
            since(role, "toast", start, lambda b: b["text"] in [x.replace("{0}", other) for x in back],
                  f"{role}: is back")
        told = time.monotonic()
        until("guest", f"JSON.stringify([{GAME}.state().board, {GAME}.state().turn]) === {kept!r}",
              "the kept game on the guest's board", timeout=30)
        shown = time.monotonic()
        print(f"outage {outage:.0f} s: closed after {closed['host']:.1f} s (host), {closed['guest']:.1f} s (guest); "
              f"after the network came back: joined {joined - mended:.1f} s, both told {told - mended:.1f} s, "
              f"board shown {shown - mended:.1f} s; drop to board shown {shown - dropped:.1f} s")
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
