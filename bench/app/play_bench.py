#!/usr/bin/python3
"""Memory over a long session of play: Tembrix against the smallest WebKitGTK
program that loads the same page.

    scripts/test-session.sh bench/app/play_bench.py [BUILD] [--minutes 10]
        [--json FILE] [--baseline LABEL=OTHER_BUILD]

Each program in turn (Tembrix first, then the minimal program, each from a
fresh HOME) loads the page, is opened (Tembrix: Activate over D-Bus; the
minimal program: its window shown), and is then played for `--minutes`: each
minute goes through the five games from the page's own menu, about ten
seconds each, with keys typed by xdotool into the open window (arrows, space,
Enter, digits, "n" for a new game), then the window is closed for a few
seconds and opened again. PSS (and anonymous memory) summed over the program and its WebKit
processes is read before the first open and at the end of every minute, with
the window closed. Prints both series, the growth from the first minute to
the last, and the ratios."""

import argparse
import json
import os
import random
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

# Keys each game understands; Return also presses the "play again" button
# that an end panel focuses.
GAME_KEYS = {
    "1": ["Up", "Down", "Left", "Right", "Up", "Left", "n"],
    "2": ["Up", "Left", "Down", "Right", "Return", "space"],
    "3": ["Up", "Down", "Left", "Right", "space", "f", "Return", "n"],
    "4": ["Up", "Down", "Left", "Right", "space", "space", "Return"],
    "5": ["1", "2", "3", "4", "5", "6", "7", "Return"],
}
CLOSED_SECONDS = 5.0


def play_minute(rng, seconds):
    per_game = seconds / len(GAME_KEYS)
    for game, names in GAME_KEYS.items():
        benchlib.keys("m", game)
        end = time.monotonic() + per_game
        while time.monotonic() < end:
            benchlib.keys(*[rng.choice(names) for _ in range(6)])
            time.sleep(0.15)


def session(kind, build, work, tray, minutes, label):
    home = benchlib.Home(work, label)
    listener = benchlib.Listener()
    page = benchlib.make_page(os.path.join(home.root, "page"), listener.port)
    program = benchlib.Program(kind, build, page, home.env, tray)
    rng = random.Random(7)
    series = []
    try:
        program.wait_ready()
        if not listener.wait_for("load", 60):
            raise RuntimeError("%s: the page never loaded" % kind)
        time.sleep(CLOSED_SECONDS)
        series.append(benchlib.memory_kib(program.pid))
        print("%-8s minute  0  PSS %7.1f MiB  anon %7.1f MiB  (load %s)" % (
            label, series[-1][0] / 1024, series[-1][1] / 1024, benchlib.load_average()), flush=True)
        for minute in range(1, minutes + 1):
            listener.drain()
            program.toggle(True)
            listener.wait_for("painted", 20)
            play_minute(rng, 60 - CLOSED_SECONDS - 2)
            program.toggle(False)
            time.sleep(CLOSED_SECONDS)
            series.append(benchlib.memory_kib(program.pid))
            print("%-8s minute %2d  PSS %7.1f MiB  anon %7.1f MiB  (load %s)" % (
                label, minute, series[-1][0] / 1024, series[-1][1] / 1024, benchlib.load_average()), flush=True)
        played = listener.run("JSON.parse(localStorage.getItem('tembrix-best') || '{}')")
    finally:
        program.stop()
        listener.close()
        home.remove()
    return series, played


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--minutes", type=int, default=10)
    parser.add_argument("--only", choices=["tembrix", "minimal"])
    parser.add_argument("--json")
    parser.add_argument("--baseline", action="append", default=[], metavar="LABEL=BUILD",
                        help="also play the Tembrix of another build folder, e.g. an older version's")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    builds = {label: os.path.abspath(folder) for label, _, folder in (b.partition("=") for b in args.baseline)}
    work = tempfile.mkdtemp(prefix="tembrix-play-bench-")
    tray = benchlib.TrayHost()
    kinds = ([args.only] if args.only else ["tembrix", "minimal"]) + list(builds)
    results = {}
    print("load average at start: %s" % benchlib.load_average(), flush=True)
    try:
        for kind in kinds:
            program = "tembrix" if kind in builds else kind
            results[kind] = session(program, builds.get(kind, build), work, tray, args.minutes, kind)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("\nload average at end: %s" % benchlib.load_average())
    for kind, (series, played) in results.items():
        first, last = series[1] if len(series) > 1 else series[0], series[-1]
        print("%-8s PSS before open %.1f MiB, after minute 1 %.1f, after minute %d %.1f: growth %+.1f MiB "
              "(%+.2f MiB a minute); anonymous memory growth %+.1f MiB; best scores reached %s" % (
                  kind, series[0][0] / 1024, first[0] / 1024, len(series) - 1, last[0] / 1024,
                  (last[0] - first[0]) / 1024, (last[0] - first[0]) / 1024 / max(1, len(series) - 2),
                  (last[1] - first[1]) / 1024, json.dumps(played)))
    if "minimal" in results:
        m = results["minimal"][0]
        for kind in (k for k in results if k != "minimal"):
            t = results[kind][0]
            print("ratio %s/minimal PSS: before open %.2f, after minute 1 %.2f, at the end %.2f" % (
                kind, t[0][0] / m[0][0], t[min(1, len(t) - 1)][0] / m[min(1, len(m) - 1)][0],
                t[-1][0] / m[-1][0]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({k: {"series": s, "best": b} for k, (s, b) in results.items()}, f, indent=1)


if __name__ == "__main__":
    main()
