#!/usr/bin/python3
"""Memory that key presses leave behind: Tembrix against the smallest WebKitGTK
program that shows the same page.

    scripts/test-session.sh bench/app/key_memory.py [BUILD] [--keys 12000]
        [--steps 3] [--key shift]

Each program in turn (from a fresh HOME) loads the page and is opened; then
`--keys` presses of one key (default Shift, which no game acts on, so the
page does no work of its own) are typed into the open window in `--steps`
equal parts. Anonymous memory of each process (the program's own, WebKit's
web and network processes) is read before the first key and after each part,
with the page given a moment to settle. Prints the readings and, per process,
the memory kept per thousand keys. Memory that grows with key presses alone,
in both programs alike, is WebKit's own and not the page's."""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

BATCH = 50
SETTLE_SECONDS = 3.0


def anonymous_by_process(pid):
    return {name: anon for name, (_, anon) in benchlib.memory_by_process(pid).items()}


def session(kind, build, work, tray, keys, steps, key):
    home = benchlib.Home(work, kind)
    listener = benchlib.Listener()
    page = benchlib.make_page(os.path.join(home.root, "page"), listener.port)
    program = benchlib.Program(kind, build, page, home.env, tray)
    readings = []
    try:
        program.wait_ready()
        if not listener.wait_for("load", 60):
            raise RuntimeError("%s: the page never loaded" % kind)
        program.toggle(True)
        listener.wait_for("painted", 20)
        # The first keys set up what any key needs; count from after them.
        benchlib.keys(*[key] * BATCH, delay_ms=2)
        time.sleep(SETTLE_SECONDS)
        readings.append((0, anonymous_by_process(program.pid)))
        typed = 0
        for step in range(1, steps + 1):
            while typed < keys * step // steps:
                benchlib.keys(*[key] * BATCH, delay_ms=2)
                typed += BATCH
            time.sleep(SETTLE_SECONDS)
            readings.append((typed, anonymous_by_process(program.pid)))
            print("%-8s %6d keys  %s" % (kind, typed, "  ".join(
                "%s %.1f MiB" % (name, anon / 1024) for name, anon in sorted(readings[-1][1].items()))), flush=True)
    finally:
        program.stop()
        listener.close()
        home.remove()
    return readings


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--keys", type=int, default=12000)
    parser.add_argument("--steps", type=int, default=3)
    parser.add_argument("--key", default="shift", help="the xdotool name of the key to press")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="tembrix-key-memory-")
    tray = benchlib.TrayHost()
    results = {}
    print("load average at start: %s" % benchlib.load_average(), flush=True)
    try:
        for kind in ("tembrix", "minimal"):
            results[kind] = session(kind, build, work, tray, args.keys, args.steps, args.key)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\nload average at end: %s" % benchlib.load_average())
    for kind, readings in results.items():
        (first_keys, first), (last_keys, last) = readings[0], readings[-1]
        per_thousand = 1000.0 / max(1, last_keys - first_keys)
        print("%-8s anonymous memory kept per 1000 keys: %s" % (kind, ", ".join(
            "%s %+.0f KiB" % (name, (last.get(name, 0) - first.get(name, 0)) * per_thousand)
            for name in sorted(last))))


if __name__ == "__main__":
    main()
