"""Two LAN processes (tembrix_lan_driver) in two network namespaces joined by
a veth pair with IPv6 link-local addresses only, each with its own system bus
and avahi-daemon (IPv4 and IPv6 on). Shared by the tests of this folder; they
run inside scripts/lan-test-services.sh, whose private /run keeps the
namespaces' names off the machine's own /run."""
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

SKIP = 77
A, B = "tembrix-lan-a", "tembrix-lan-b"
LINKS = {A: "tbx-a", B: "tbx-b"}


def sh(*args):
    subprocess.run(args, check=True, capture_output=True, text=True)


def usable(*tools):
    return (os.environ.get("TEMBRIX_LAN_SERVICES") and os.geteuid() == 0
            and all(shutil.which(t) for t in ("ip",) + tools))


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
            self.lines.put((time.monotonic(), json.loads(line)))

    def send(self, command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()

    def wait(self, predicate, what, timeout=30, since=0):
        """The first event from index `since` on that matches; its index is
        in self.found and its arrival time in self.at."""
        deadline = time.monotonic() + timeout
        while True:
            for i in range(since, len(self.events)):
                at, e = self.events[i]
                if predicate(e):
                    self.found, self.at = i, at
                    return e
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {what}; events: {[e for _, e in self.events]}")
            try:
                self.events.append(self.lines.get(timeout=min(left, 0.2)))
            except queue.Empty:
                pass

    def drain(self):
        while True:
            try:
                self.events.append(self.lines.get_nowait())
            except queue.Empty:
                return


class Pair:
    """The two namespaces, their veth pair and a driver in each: `host` in A,
    `guest` in B. A context manager: everything goes on leaving it."""

    def __init__(self, driver):
        self.driver = driver
        self.work = tempfile.mkdtemp(prefix="tembrix-netns-")
        self.drivers = []

    def __enter__(self):
        sh("ip", "netns", "add", A)
        sh("ip", "netns", "add", B)
        sh("ip", "link", "add", LINKS[A], "netns", A, "type", "veth", "peer", "name", LINKS[B], "netns", B)
        for ns, link in LINKS.items():
            # Link-local IPv6 only, usable at once (no duplicate detection).
            sh("ip", "netns", "exec", ns, "sysctl", "-qw", f"net.ipv6.conf.{link}.accept_dad=0")
            sh("ip", "netns", "exec", ns, "sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=0")
            sh("ip", "-n", ns, "link", "set", "lo", "up")
            sh("ip", "-n", ns, "link", "set", link, "up")
            with open(os.path.join(self.work, f"{ns}.conf"), "w") as f:
                f.write(f"[server]\nuse-ipv4=yes\nuse-ipv6=yes\nallow-interfaces={link}\n"
                        "[wide-area]\nenable-wide-area=no\n[publish]\npublish-hinfo=no\npublish-workstation=no\n")
        self.host = Driver(A, "Host", os.path.join(self.work, f"{A}.conf"), self.driver)
        self.drivers.append(self.host)
        self.guest = Driver(B, "Guest", os.path.join(self.work, f"{B}.conf"), self.driver)
        self.drivers.append(self.guest)
        return self

    def __exit__(self, *exc):
        for d in self.drivers:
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
        for d in self.drivers:
            d.process.wait(timeout=10)
        for ns in (A, B):
            subprocess.run(["ip", "netns", "del", ns], capture_output=True)
        shutil.rmtree(self.work, ignore_errors=True)
        return False
