#!/usr/bin/env python3
"""A peer that vanishes ends the link on both sides: two LAN processes in
network namespaces of their own (netns_pair.py), linked; then nftables drops
every packet that arrives over the veth pair, in both namespaces (as if the
other computer had slept or left the network: nothing is refused, nothing
answers). Both sides must hear "closed" within 15 s, on a quiet link and on
one where data waits for its acknowledgement. Before that, a quiet link that
stays reachable is kept for longer than the probes' schedule, a join while
the host is out of reach fails within seconds, and after each drop the host
keeps hosting, is listed again, and the guest joins it again.

Prints the time from the drop to each side's "closed" and their medians.
TEMBRIX_VANISH_ROUNDS sets the number of drops (default 2: one quiet, one with
data on its way; odd rounds are quiet, even ones carry data).

Runs inside scripts/lan-test-services.sh; exits 77 (skipped) elsewhere or
without root, iproute2 and nft."""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns_pair import A, B, LINKS, SKIP, Pair, usable  # noqa: E402

DEAD_LIMIT = 15  # seconds from the drop to "closed", the functional bound
QUIET = 12  # longer than keepalive's idle time plus its probes
JOIN_LIMIT = 30  # seconds for a join to an unreachable host to fail


def cut(ns, table="tbx_cut", what=""):
    """Drops every packet (or those WHAT matches) that arrives over the link."""
    rules = (f"table inet {table} {{\n chain in {{\n  type filter hook input priority 0; policy accept;\n"
             f'  iifname "{LINKS[ns]}" {what}drop\n }}\n}}\n')
    subprocess.run(["ip", "netns", "exec", ns, "nft", "-f", "-"], input=rules, text=True, check=True)


def mend(ns, table="tbx_cut"):
    subprocess.run(["ip", "netns", "exec", ns, "nft", "delete", "table", "inet", table], check=True)


def linked(host, guest, name, listed_since=0):
    """Joins once the host is listed (again, after `listed_since`)."""
    guest.wait(lambda e: e["ev"] == "peers" and name in e["list"], "the host listed", timeout=60, since=listed_since)
    hs, gs = len(host.events), len(guest.events)
    guest.send({"cmd": "join", "name": name})
    guest.wait(lambda e: e == {"ev": "connected", "role": "guest"}, "guest connected", timeout=40, since=gs)
    host.wait(lambda e: e == {"ev": "connected", "role": "host"}, "host connected", since=hs)


def exchange(host, guest, tag):
    hs, gs = len(host.events), len(guest.events)
    guest.send({"cmd": "send", "data": {"ping": tag}})
    host.send({"cmd": "send", "data": {"pong": tag}})
    host.wait(lambda e: e == {"ev": "msg", "data": {"ping": tag}}, f"ping {tag}", since=hs)
    guest.wait(lambda e: e == {"ev": "msg", "data": {"pong": tag}}, f"pong {tag}", since=gs)


def main():
    driver = sys.argv[1]
    if not usable("nft"):
        print("skipped: needs root, iproute2, nft and scripts/lan-test-services.sh")
        return SKIP
    rounds = int(os.environ.get("TEMBRIX_VANISH_ROUNDS", "2"))
    with Pair(driver) as pair:
        host, guest = pair.host, pair.guest
        host.send({"cmd": "host"})
        hosting = host.wait(lambda e: e["ev"] in ("hosting", "error"), "hosting")
        assert hosting["ev"] == "hosting", hosting
        name = hosting["name"]
        guest.send({"cmd": "browse"})
        linked(host, guest, name)

        # Reachable but silent for longer than the probes take: kept.
        time.sleep(QUIET)
        host.drain()
        guest.drain()
        assert not [e for _, e in host.events + guest.events if e["ev"] in ("closed", "error")], \
            (host.events, guest.events)
        exchange(host, guest, "quiet")

        times = {"host": [], "guest": []}
        for number in range(1, rounds + 1):
            with_data = number % 2 == 0
            hs, gs = len(host.events), len(guest.events)
            cut(A)
            cut(B)
            dropped = time.monotonic()
            if with_data:
                # Never acknowledged: the sender's user timeout ends it.
                guest.send({"cmd": "send", "data": {"lost": number}})
                host.send({"cmd": "send", "data": {"lost": number}})
            for side, d in (("host", host), ("guest", guest)):
                d.wait(lambda e: e == {"ev": "closed"}, f"{side} closed (round {number})",
                       timeout=DEAD_LIMIT - (time.monotonic() - dropped), since=hs if d is host else gs)
                times[side].append(d.at - dropped)
            print(f"round {number} ({'data on its way' if with_data else 'quiet'}): "
                  f"host closed after {times['host'][-1]:.2f} s, guest after {times['guest'][-1]:.2f} s")
            if number == 1:
                # Listed, but out of reach (TCP goes nowhere): a join fails
                # in seconds rather than after the kernel's SYN retries
                # (about two minutes), so the guest can try again once the
                # host is back.
                cut(A, "tbx_tcp", "meta l4proto tcp ")
                cut(B, "tbx_tcp", "meta l4proto tcp ")
                mend(A)
                mend(B)
                guest.wait(lambda e: e["ev"] == "peers" and name in e["list"], "the host listed", timeout=60,
                           since=gs)
                joins = len(guest.events)
                asked = time.monotonic()
                guest.send({"cmd": "join", "name": name})
                answer = guest.wait(lambda e: e["ev"] in ("error", "connected"), "the join's answer",
                                    timeout=JOIN_LIMIT, since=joins)
                assert answer["ev"] == "error", answer
                print(f"a join while out of reach failed after {guest.at - asked:.1f} s: {answer['text']}")
                guest.wait(lambda e: e == {"ev": "closed"}, "the failed join ends",
                           since=joins)
                mend(A, "tbx_tcp")
                mend(B, "tbx_tcp")
            else:
                mend(A)
                mend(B)
            # The host still hosts, listed again once free: the guest joins
            # again and values flow.
            linked(host, guest, name, listed_since=gs)
            exchange(host, guest, f"round {number}")
        assert not [e for _, e in host.events if e["ev"] == "error"], host.events
        print(f"median drop to closed over {rounds}: host {statistics.median(times['host']):.2f} s, "
              f"guest {statistics.median(times['guest']):.2f} s")
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
