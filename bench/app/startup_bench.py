#!/usr/bin/env python3
"""Start-up time and idle memory of Tembrix against the smallest WebKitGTK
window that loads the same page.

Run inside scripts/test-session.sh (a display and a session bus):
    scripts/test-session.sh python3 bench/app/startup_bench.py BUILD_DIR [RUNS]

Each run starts the program, takes the time from exec until the page's load
event reaches a local HTTP listener, waits for the program to settle, and sums
the proportional set size (PSS) of the program and every process it started
(WebKit's web and network processes). Prints medians and the ratios."""

import http.server
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from benchlib import descendants

SETTLE_SECONDS = 3.0


def make_page(source, folder, port):
    shutil.copytree(source, folder, symlinks=False)
    page = os.path.join(folder, "game.html")
    with open(page, encoding="utf-8") as f:
        html = f.read()
    # The copy reports its load event; the shipped page stays untouched.
    html = re.sub(r'<meta http-equiv="Content-Security-Policy"[^>]*>', "", html)
    reporter = ("<script>addEventListener('load',()=>fetch('http://127.0.0.1:%d/loaded',"
                "{method:'POST',mode:'no-cors',body:'x'}));</script>" % port)
    html = html.replace("</head>", reporter + "</head>", 1)
    with open(page, "w", encoding="utf-8") as f:
        f.write(html)
    return page


def end_group(process):
    """Ends the program and every process it started, and lets them go."""
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    time.sleep(0.5)


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


class Listener(http.server.BaseHTTPRequestHandler):
    loaded = threading.Event()

    def do_POST(self):
        Listener.loaded.set()
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def measure(command, env):
    Listener.loaded.clear()
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    if not Listener.loaded.wait(60):
        os.killpg(process.pid, signal.SIGKILL)
        raise RuntimeError("the page never loaded: %s" % command)
    elapsed = time.monotonic() - start
    time.sleep(SETTLE_SECONDS)
    memory = pss_kib(descendants(process.pid))
    end_group(process)
    return elapsed * 1000.0, memory


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Listener)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    work = tempfile.mkdtemp(prefix="tembrix-bench-")
    try:
        page = make_page(os.path.join(top, "resources"), os.path.join(work, "page"), server.server_address[1])
        env = dict(os.environ)
        env["TEMBRIX_RESOURCE_DIR"] = os.path.dirname(page)
        env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
        os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "tembrix"))
        with open(os.path.join(env["XDG_CONFIG_HOME"], "tembrix", "defaults.json"), "w") as f:
            f.write('{"launchAtLoginConfigured": true}')
        results = {"tembrix": [], "minimal": []}
        for _ in range(runs):  # alternate, so that both see the same machine state
            results["minimal"].append(measure([os.path.join(build, "bench/app/minimal_webview"), "file://" + page], env))
            results["tembrix"].append(measure([os.path.join(build, "tembrix")], env))
        summary = {}
        for name, samples in results.items():
            summary[name] = (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples))
            print("%-8s exec->loaded median %7.1f ms   idle PSS median %8.1f MiB   (runs=%d)"
                  % (name, summary[name][0], summary[name][1] / 1024.0, len(samples)))
        print("ratio    start-up %.3f   memory %.3f   (goal <= 1.10 for both)"
              % (summary["tembrix"][0] / summary["minimal"][0], summary["tembrix"][1] / summary["minimal"][1]))
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
