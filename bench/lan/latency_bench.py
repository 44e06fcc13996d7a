#!/usr/bin/env python3
"""LAN latency as a game sees it: two Tembrix processes on loopback, linked
through the avahi-daemon of scripts/lan-test-services.sh, their pages each
sending a small value at 60 Hz for a while (30 s by default). Prints, for each
direction, how many values arrived of how many were sent, and the one-way
latency from the sending page to the receiving page (Date.now() on one
machine: the clock ticks in whole milliseconds): p50, p90, p99, max; and the
same again over the values that were not on their way while the machine as a
whole was held up (see --detail).

The pages sit in the detached game window, as a game being played is shown;
--hidden leaves them in the hidden popup instead (WebKit then throttles the
page's timers, so the pages cannot keep 60 Hz). --detail lists, in time
order, the values that took over 10 ms and the moments a page sent over
30 ms late (its own main thread was held up), to tell the two apart, and
the moments a process of its own that only sleeps 5 ms at a time woke over
12 ms late (the whole machine was held up).

    scripts/lan-test-services.sh scripts/test-session.sh \\
        env TEMBRIX_BUILD_DIR=build python3 bench/lan/latency_bench.py [SECONDS] [--hidden]
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "lan"))
import lan_apps  # noqa: E402


SLEEPER = """
import json, signal, sys, time
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
last = time.monotonic()
while True:
    time.sleep(0.005)
    now = time.monotonic()
    if now - last > 0.012:
        print(json.dumps({"at": int(time.time() * 1000), "sleep": round((now - last) * 1000)}), flush=True)
    last = now
"""


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    seconds = float(args[0]) if args else 30.0
    hidden = "--hidden" in sys.argv
    detail = "--detail" in sys.argv
    if not lan_apps.available():
        print("needs DISPLAY, scripts/lan-test-services.sh and TEMBRIX_BUILD_DIR with the built app")
        return lan_apps.SKIP
    # Wakes every 5 ms and notes when it woke late: what the machine does to
    # any process, whatever Tembrix does.
    sleeper = subprocess.Popen([sys.executable, "-c", SLEEPER], stdout=subprocess.PIPE, text=True)
    with lan_apps.Apps(os.path.join(HERE, "latency_page", "game.html")) as apps:
        names = dict(HOST="Latency #", SECONDS=seconds, DETACH="false" if hidden else "true")
        apps.launch("host", "Latency", **names)
        apps.reports.event("host", lambda e: e["ev"] == "hosting", "hosting", 60)
        apps.launch("guest", "Other", **names)
        apps.reports.event("guest", lambda e: e["ev"] == "connected", "connected", 60)
        results = {role: apps.reports.report(role, "result", seconds + 120) for role in ("host", "guest")}
    sleeper.terminate()
    machine = [json.loads(line) for line in sleeper.communicate()[0].splitlines()]
    def percentiles(latencies):
        ordered = sorted(latencies)
        at = lambda q: ordered[min(len(ordered) - 1, int(len(ordered) * q))] if ordered else None
        return f"p50 {at(0.5)} p90 {at(0.9)} p99 {at(0.99)} max {ordered[-1] if ordered else None}"

    stalls = [(m["at"] - m["sleep"], m["at"]) for m in machine]

    def clear(value):
        sent, latency = value
        return not any(sent <= end and sent + latency >= start for (start, end) in stalls)

    print(f"60 Hz both ways for {seconds:.0f} s, pages {'in the hidden popup' if hidden else 'in the window'}; "
          "one-way latency page to page in ms:")
    for sender, receiver in (("host", "guest"), ("guest", "host")):
        r = results[receiver]
        lost = r["peerSent"] - r["received"]
        print(f"  {sender:>5} -> {receiver:<5}: received {r['received']} of {r['peerSent']} (lost {lost}, "
              f"out of order {r['outOfOrder']}); p50 {r['p50']} p90 {r['p90']} p99 {r['p99']} max {r['max']}; "
              f"the sender kept {results[sender]['sendRate']:.1f} Hz, longest gap between its sends "
              f"{results[sender]['longestSendGap']:.1f} ms")
        kept = [latency for (sent, latency) in r["values"] if clear((sent, latency))]
        print(f"                   without the {len(r['values']) - len(kept)} values on their way during "
              f"a machine-wide stall: {percentiles(kept)}")
    if detail:
        moments = sorted([(m["at"], role, m) for role in results for m in results[role]["slow"]] +
                         [(m["at"], "machine", m) for m in machine], key=lambda x: x[:2])
        start = moments[0][0] if moments else 0
        for at, role, m in moments:
            if "latency" in m:
                what = f"value took {m['latency']} ms"
            elif "sendGap" in m:
                what = f"sent {m['sendGap']} ms after the last"
            else:
                what = f"a 5 ms sleep took {m['sleep']} ms"
            print(f"  {(at - start) / 1000:8.3f} s {role:>7}: {what}")
    print(f"the machine: {len(machine)} times a 5 ms sleep took over 12 ms, the longest "
          f"{max((m['sleep'] for m in machine), default=0)} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
