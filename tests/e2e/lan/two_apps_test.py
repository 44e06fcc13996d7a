#!/usr/bin/env python3
"""Two (then three) Tembrix processes with the LAN fixture page find each
other through the avahi-daemon of scripts/lan-test-services.sh and play over
loopback TCP. Each page reports its LAN events to a small HTTP server here.

Checks: the host advertises and avahi-browse sees it; the guest finds and
joins it; values travel both ways unchanged (non-ASCII text and line feeds
included); a third instance is cut off while the host hears nothing of it; a
guest that dies gives the host "closed". Prints the page-to-page round trip
and the sustained frame rate (no timed assertions).

Needs DISPLAY, TEMBRIX_LAN_SERVICES (the test services) and the built app;
exits 77 (skipped) without them. Each instance runs in its own UTS namespace
with its own host name (so their service names differ), its own session bus,
HOME and XDG folders."""
import http.server
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
BURST = 20000


class Reports:
    def __init__(self):
        self.queue = queue.Queue()
        self.seen = []  # (role, kind, body) in arrival order

    def wait(self, predicate, timeout=30, what="condition"):
        deadline = time.monotonic() + timeout
        while True:
            found = predicate(self.seen)
            if found:
                return found
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {what}; reports so far:\n" +
                                     "\n".join(json.dumps(r, ensure_ascii=False) for r in self.seen))
            try:
                self.seen.append(self.queue.get(timeout=min(left, 0.2)))
            except queue.Empty:
                pass

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                self.seen.append(self.queue.get(timeout=0.05))
            except queue.Empty:
                pass

    def events(self, role):
        return [body for (r, kind, body) in self.seen if r == role and kind == "event"]


def event(reports, role, predicate, what, timeout=30):
    return reports.wait(lambda seen: next((b for (r, k, b) in seen if r == role and k == "event" and predicate(b)),
                                          None), timeout, f"{role}: {what}")


def main():
    build = os.environ.get("TEMBRIX_BUILD_DIR", "")
    source = os.environ.get("TEMBRIX_SOURCE_DIR", "")
    app = os.path.join(build, "tembrix")
    if not os.environ.get("TEMBRIX_LAN_SERVICES") or not os.environ.get("DISPLAY") or not os.path.exists(app):
        print("skipped: needs DISPLAY, scripts/lan-test-services.sh and the built app")
        return SKIP

    reports = Reports()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            _, role, kind = self.path.split("/")
            reports.queue.put((role, kind, json.loads(body.decode("utf-8"))))
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]

    work = tempfile.mkdtemp(prefix="tembrix-lan-e2e-")
    template = open(os.path.join(source, "tests/fixtures/lan/game.html"), encoding="utf-8").read()
    processes = {}

    def launch(role, hostname):
        folder = os.path.join(work, role)
        resources = os.path.join(folder, "resources")
        os.makedirs(resources)
        page = template.replace("__PORT__", str(port)).replace("__ROLE__", role).replace("__HOST__", "Alpha #")
        with open(os.path.join(resources, "game.html"), "w", encoding="utf-8") as f:
            f.write(page)
        home = os.path.join(folder, "home")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
                   XDG_CACHE_HOME=f"{home}/.cache", XDG_STATE_HOME=f"{home}/.local/state",
                   XDG_RUNTIME_DIR=f"{folder}/runtime", TEMBRIX_RESOURCE_DIR=resources)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        for d in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(env[d], exist_ok=True)
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        log = open(os.path.join(folder, "log"), "w")
        processes[role] = subprocess.Popen(
            ["unshare", "-u", "sh", "-c", f'hostname {hostname} && exec dbus-run-session -- "{app}"'],
            env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)

    def stop(role):
        process = processes.pop(role, None)
        if process and process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()

    try:
        launch("host", "Alpha")
        hosting = event(reports, "host", lambda e: e["ev"] in ("hosting", "error"),
                        "hosting (the page loaded but LAN never answered? check that the game view "
                        "dispatches \"lan\" to handleLanCommand)")
        assert hosting["ev"] == "hosting", hosting
        name = hosting["name"]
        assert name.startswith("Alpha #"), name
        browsed = subprocess.run(["avahi-browse", "--terminate", "--parsable", "--no-db-lookup", "_tembrix._tcp"],
                                 capture_output=True, text=True, timeout=30).stdout
        assert "Alpha\\032\\035" in browsed, browsed

        launch("guest", "Bravo")
        event(reports, "guest", lambda e: e["ev"] == "peers" and name in e["list"], "peers with the host")
        event(reports, "guest", lambda e: e == {"ev": "connected", "role": "guest"}, "connected as guest")
        event(reports, "host", lambda e: e == {"ev": "connected", "role": "host"}, "connected as host")
        event(reports, "guest", lambda e: e == {"ev": "msg", "data": {"from": "host",
                                                                     "text": "Merhaba, çağ!\nİkinci satır"}},
              "the host's value")
        event(reports, "host", lambda e: e == {"ev": "msg", "data": ["guest", {"şey": 1}]}, "the guest's value")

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

        # A third instance is cut off; the host hears nothing of it.
        host_heard = len(reports.events("host"))
        launch("third", "Charlie")
        event(reports, "third", lambda e: e["ev"] == "closed", "closed (cut off)")
        reports.drain(0.5)
        assert len(reports.events("host")) == host_heard, reports.events("host")[host_heard:]

        # The guest dies: the host hears "closed".
        stop("guest")
        event(reports, "host", lambda e: e["ev"] == "closed", "closed after the guest died")
        print("ok")
        return 0
    finally:
        for role in list(processes):
            stop(role)
        server.shutdown()
        if os.environ.get("TEMBRIX_KEEP_LOGS"):
            print("logs in", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
