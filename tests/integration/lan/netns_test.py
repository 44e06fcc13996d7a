#!/usr/bin/env python3
"""Two LAN processes (tembrix_lan_driver) in two network namespaces joined by
a veth pair with IPv6 link-local addresses only, each with its own system bus
and avahi-daemon (IPv4 and IPv6 on). The guest sees the host's service once,
although Avahi reports it per protocol, resolves it to a link-local address
(there is no IPv4 one) and connects with that address's scope; values travel
both ways; the host's end going away gives the guest "closed".

Runs inside scripts/lan-test-services.sh (its private /run keeps the
namespaces' names off the machine's own /run); exits 77 (skipped) elsewhere
or without root and iproute2."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns_pair import B, SKIP, Pair, usable  # noqa: E402


def main():
    driver = sys.argv[1]
    if not usable():
        print("skipped: needs root, iproute2 and scripts/lan-test-services.sh")
        return SKIP
    with Pair(driver) as pair:
        host, guest = pair.host, pair.guest
        host.send({"cmd": "host"})
        name = host.wait(lambda e: e["ev"] in ("hosting", "error"), "hosting")
        assert name["ev"] == "hosting", name
        guest.send({"cmd": "browse"})
        peers = guest.wait(lambda e: e["ev"] == "peers" and e["list"], "peers")
        # Reported over IPv4 and IPv6 by Avahi, listed once.
        time.sleep(2)
        guest.drain()
        lists = [e["list"] for _, e in guest.events if e["ev"] == "peers"]
        assert all(lst.count(name["name"]) <= 1 for lst in lists), lists
        assert peers["list"] == [name["name"]], peers
        guest.send({"cmd": "join", "name": name["name"]})
        began = time.monotonic()
        guest.wait(lambda e: e == {"ev": "connected", "role": "guest"}, "connected", timeout=40)
        print(f"joined over IPv6 link-local in {time.monotonic() - began:.1f} s")
        # The link runs over the veth's link-local addresses.
        sockets = subprocess.run(["ip", "netns", "exec", B, "ss", "-tnH", "state", "established"],
                                 capture_output=True, text=True).stdout
        assert "fe80::" in sockets and "%tbx-b" in sockets, sockets
        host.wait(lambda e: e == {"ev": "connected", "role": "host"}, "connected")
        guest.send({"cmd": "send", "data": {"hello": "çağ"}})
        host.send({"cmd": "send", "data": ["back", 1]})
        host.wait(lambda e: e == {"ev": "msg", "data": {"hello": "çağ"}}, "guest's value")
        guest.wait(lambda e: e == {"ev": "msg", "data": ["back", 1]}, "host's value")
        host.send({"cmd": "leave"})
        guest.wait(lambda e: e == {"ev": "closed"}, "closed")
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
