#!/usr/bin/env python3
"""LAN latency as a game sees it: two Tembrix processes on loopback, linked
through the avahi-daemon of scripts/lan-test-services.sh, their pages each
sending a small value at 60 Hz for a while (30 s by default). Prints, for each
direction, how many values arrived of how many were sent, and the one-way
latency from the sending page to the receiving page (Date.now() on one
machine: the clock ticks in whole milliseconds): p50, p90, p99, max.

The pages sit in the detached game window, as a game being played is shown;
--hidden leaves them in the hidden popup instead (WebKit then throttles the
page's timers, so the pages cannot keep 60 Hz).

    scripts/lan-test-services.sh scripts/test-session.sh \\
        env TEMBRIX_BUILD_DIR=build python3 bench/lan/latency_bench.py [SECONDS] [--hidden]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "lan"))
import lan_apps  # noqa: E402


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    seconds = float(args[0]) if args else 30.0
    hidden = "--hidden" in sys.argv
    if not lan_apps.available():
        print("needs DISPLAY, scripts/lan-test-services.sh and TEMBRIX_BUILD_DIR with the built app")
        return lan_apps.SKIP
    with lan_apps.Apps(os.path.join(HERE, "latency_page", "game.html")) as apps:
        names = dict(HOST="Latency #", SECONDS=seconds, DETACH="false" if hidden else "true")
        apps.launch("host", "Latency", **names)
        apps.reports.event("host", lambda e: e["ev"] == "hosting", "hosting", 60)
        apps.launch("guest", "Other", **names)
        apps.reports.event("guest", lambda e: e["ev"] == "connected", "connected", 60)
        results = {role: apps.reports.report(role, "result", seconds + 120) for role in ("host", "guest")}
    print(f"60 Hz both ways for {seconds:.0f} s, pages {'in the hidden popup' if hidden else 'in the window'}; "
          "one-way latency page to page in ms:")
    for sender, receiver in (("host", "guest"), ("guest", "host")):
        r = results[receiver]
        lost = r["peerSent"] - r["received"]
        print(f"  {sender:>5} -> {receiver:<5}: received {r['received']} of {r['peerSent']} (lost {lost}, "
              f"out of order {r['outOfOrder']}); p50 {r['p50']} p90 {r['p90']} p99 {r['p99']} max {r['max']}; "
              f"the sender kept {results[sender]['sendRate']:.1f} Hz, longest gap between its sends "
              f"{results[sender]['longestSendGap']:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
