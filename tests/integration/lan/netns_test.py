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
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
A, B = "tembrix-lan-a", "tembrix-lan-b"


def sh(*args):
    subprocess.run(args, check=True, capture_output=True, text=True)


class Driver:
    def __init__(self, netns, name, conf, driver):
        script = ("mount -n -t tmpfs tembrix-run /run && mkdir -p /run/dbus /run/avahi-daemon && "
                  "dbus-daemon --system --fork && "
                  f"avahi-daemon --daemonize --no-drop-root --no-chroot --no-rlimits -f {conf} && "
                  "for i in $(seq 100); do dbus-send --system --print-reply --dest=org.freedesktop.Avahi / "
                  "org.freedesktop.Avahi.Server.GetVersionString >/dev/null 2>&1 && break; sleep 0.1; done && "
                  f'exec "{driver}" "{name}"')
        self.process = subprocess.Popen(["ip", "netns", "exec", netns, "sh", "-c", script], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.events = []
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))

    def send(self, command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()

    def wait(self, predicate, what, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for e in self.events:
                if predicate(e):
                    return e
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {what}; events: {self.events}")
            try:
                self.events.append(self.lines.get(timeout=min(left, 0.2)))
            except queue.Empty:
                pass


def main():
    driver = sys.argv[1]
    if not os.environ.get("TEMBRIX_LAN_SERVICES") or os.geteuid() != 0 or not shutil.which("ip"):
        print("skipped: needs root, iproute2 and scripts/lan-test-services.sh")
        return SKIP
    work = tempfile.mkdtemp(prefix="tembrix-netns-")
    drivers = []
    try:
        sh("ip", "netns", "add", A)
        sh("ip", "netns", "add", B)
        sh("ip", "link", "add", "tbx-a", "netns", A, "type", "veth", "peer", "name", "tbx-b", "netns", B)
        for ns, link in ((A, "tbx-a"), (B, "tbx-b")):
            # Link-local IPv6 only, usable at once (no duplicate detection).
            sh("ip", "netns", "exec", ns, "sysctl", "-qw", f"net.ipv6.conf.{link}.accept_dad=0")
            sh("ip", "netns", "exec", ns, "sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=0")
            sh("ip", "-n", ns, "link", "set", "lo", "up")
            sh("ip", "-n", ns, "link", "set", link, "up")
            conf = os.path.join(work, f"{ns}.conf")
            with open(conf, "w") as f:
                f.write(f"[server]\nuse-ipv4=yes\nuse-ipv6=yes\nallow-interfaces={link}\n"
                        "[wide-area]\nenable-wide-area=no\n[publish]\npublish-hinfo=no\npublish-workstation=no\n")
        host = Driver(A, "Host", os.path.join(work, f"{A}.conf"), driver)
        drivers.append(host)
        guest = Driver(B, "Guest", os.path.join(work, f"{B}.conf"), driver)
        drivers.append(guest)

        host.send({"cmd": "host"})
        name = host.wait(lambda e: e["ev"] in ("hosting", "error"), "hosting")
        assert name["ev"] == "hosting", name
        guest.send({"cmd": "browse"})
        peers = guest.wait(lambda e: e["ev"] == "peers" and e["list"], "peers")
        # Reported over IPv4 and IPv6 by Avahi, listed once.
        time.sleep(2)
        guest.wait(lambda e: True, "anything")
        lists = [e["list"] for e in guest.events if e["ev"] == "peers"]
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
    finally:
        for d in drivers:
            try:
                d.process.stdin.close()
            except OSError:
                pass
        for ns in (A, B):
            pids = subprocess.run(["ip", "netns", "pids", ns], capture_output=True, text=True).stdout.split()
            for pid in pids:
                try:
                    os.kill(int(pid), 9)
                except (OSError, ValueError):
                    pass
        for d in drivers:
            d.process.wait(timeout=10)
        for ns in (A, B):
            subprocess.run(["ip", "netns", "del", ns], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
