#!/usr/bin/env python3
"""Memory and start-up cost of the web process sandbox: Tembrix as shipped
(WebKit's web process inside bubblewrap) against the same build with the
sandbox turned off through WebKit's own switch, alternating in one run.

Run inside scripts/test-session.sh (a display and a session bus):
    scripts/test-session.sh python3 bench/app/sandbox_cost.py BUILD_DIR [RUNS]

PSS is summed over the app and every process it started (web and network
processes, bwrap and xdg-dbus-proxy), as bench/app/startup_bench.py does."""

import http.server
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup_bench  # noqa: E402


def process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def measure(command, env):
    """Like startup_bench.measure, and also the PSS of each kind of process."""
    startup_bench.Listener.loaded.clear()
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    if not startup_bench.Listener.loaded.wait(60):
        os.killpg(process.pid, signal.SIGKILL)
        raise RuntimeError("the page never loaded: %s" % command)
    elapsed = time.monotonic() - start
    time.sleep(startup_bench.SETTLE_SECONDS)
    kinds = {}
    for pid in startup_bench.descendants(process.pid):
        name = process_name(pid)
        kinds[name] = kinds.get(name, 0) + startup_bench.pss_kib([pid])
    startup_bench.end_group(process)
    return elapsed * 1000.0, sum(kinds.values()), kinds


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), startup_bench.Listener)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    work = tempfile.mkdtemp(prefix="tembrix-bench-")
    try:
        page = startup_bench.make_page(os.path.join(top, "resources"), os.path.join(work, "page"),
                                       server.server_address[1])
        env = dict(os.environ)
        env["TEMBRIX_RESOURCE_DIR"] = os.path.dirname(page)
        env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
        os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "tembrix"))
        with open(os.path.join(env["XDG_CONFIG_HOME"], "tembrix", "defaults.json"), "w") as f:
            f.write('{"launchAtLoginConfigured": true}')
        unsandboxed = dict(env, WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS="1")
        results = {"sandbox": [], "none": []}
        for _ in range(runs):
            results["none"].append(measure([os.path.join(build, "tembrix")], unsandboxed))
            results["sandbox"].append(measure([os.path.join(build, "tembrix")], env))
        summary = {}
        for name, samples in results.items():
            summary[name] = (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples))
            print("%-8s exec->loaded median %7.1f ms   idle PSS median %8.1f MiB   (runs=%d: %s MiB)"
                  % (name, summary[name][0], summary[name][1] / 1024.0, len(samples),
                     ", ".join("%.1f" % (s[1] / 1024.0) for s in samples)))
        for name, samples in results.items():
            kinds = sorted({k for s in samples for k in s[2]})
            print("%-8s median PSS by process: %s" % (name, "   ".join(
                "%s %.1f" % (k, statistics.median(s[2].get(k, 0) for s in samples) / 1024.0) for k in kinds)))
        print("sandbox cost: PSS %+.1f MiB (%.3fx)   start-up %+.1f ms (%.3fx)"
              % ((summary["sandbox"][1] - summary["none"][1]) / 1024.0, summary["sandbox"][1] / summary["none"][1],
                 summary["sandbox"][0] - summary["none"][0], summary["sandbox"][0] / summary["none"][0]))
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
