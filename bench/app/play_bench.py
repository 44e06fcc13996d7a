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
the window closed, with the share of each process and what the page holds
that a leak in it would grow (live listeners, timers, elements). Prints both
series, the growth from the first minute to the last (overall, per process,
and over the second half), and the ratios. `--games 14` plays only those
games of the menu; `--games none` only opens and closes the window."""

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
# The processes whose mappings are followed: the app (UI) and the page's.
TRACKED_PROCESSES = ["app", "WebKitWebProces"]


def play_minute(rng, seconds, games, keys_per_second):
    """Plays for `seconds`; returns how many keys it typed."""
    if not games:
        time.sleep(seconds)
        return 0
    typed = 0
    per_game = seconds / len(games)
    for game in games:
        names = GAME_KEYS[game]
        benchlib.keys("m", game)
        typed += 2
        end = time.monotonic() + per_game
        while time.monotonic() < end:
            if keys_per_second:
                # One key at a time, at a player's pace.
                benchlib.keys(rng.choice(names))
                typed += 1
                time.sleep(max(0.0, 1.0 / keys_per_second - 0.02))
            else:
                benchlib.keys(*[rng.choice(names) for _ in range(6)])
                typed += 6
                time.sleep(0.15)
    return typed


def session(kind, build, work, tray, minutes, label, games, keys_per_second):
    home = benchlib.Home(work, label)
    listener = benchlib.Listener()
    page = benchlib.make_page(os.path.join(home.root, "page"), listener.port)
    program = benchlib.Program(kind, build, page, home.env, tray)
    rng = random.Random(7)
    series, details = [], []
    typed = 0
    try:
        program.wait_ready()
        if not listener.wait_for("load", 60):
            raise RuntimeError("%s: the page never loaded" % kind)
        time.sleep(CLOSED_SECONDS)
        series.append(benchlib.memory_kib(program.pid))
        print("%-8s minute  0  PSS %7.1f MiB  anon %7.1f MiB  (load %s)" % (
            label, series[-1][0] / 1024, series[-1][1] / 1024, benchlib.load_average()), flush=True)
        details.append(detail(program, listener, label))
        for minute in range(1, minutes + 1):
            listener.drain()
            program.toggle(True)
            listener.wait_for("painted", 20)
            typed += play_minute(rng, 60 - CLOSED_SECONDS - 2, games, keys_per_second)
            program.toggle(False)
            time.sleep(CLOSED_SECONDS)
            series.append(benchlib.memory_kib(program.pid))
            print("%-8s minute %2d  PSS %7.1f MiB  anon %7.1f MiB  keys typed %d  (load %s)" % (
                label, minute, series[-1][0] / 1024, series[-1][1] / 1024, typed, benchlib.load_average()),
                flush=True)
            details.append(detail(program, listener, label))
            details[-1]["keys"] = typed
        played = listener.run("JSON.parse(localStorage.getItem('tembrix-best') || '{}')")
    finally:
        program.stop()
        listener.close()
        home.remove()
    return series, played, details


def detail(program, listener, label):
    """Which process holds the memory, and what the page holds that a leak
    would grow (live listeners, timers, nodes)."""
    parts = benchlib.memory_by_process(program.pid)
    counts = listener.run("__benchCounts()")
    print("%-8s           %s" % (label, "  ".join(
        "%s PSS %.1f anon %.1f" % (name, pss / 1024, anon / 1024) for name, (pss, anon) in sorted(parts.items()))))
    print("%-8s           page: %s" % (label, json.dumps(counts, sort_keys=True)), flush=True)
    mappings = {}
    for name in TRACKED_PROCESSES:
        pid = benchlib.process_of(program.pid, name)
        if pid:
            mappings[name] = {"%s %s" % key: sizes for key, sizes in benchlib.anonymous_by_mapping(pid).items()}
    return {"processes": parts, "page": counts, "mappings": mappings}


def report_mappings(kind, details):
    """The mappings whose anonymous memory grew most from the first minute to
    the last, by process: an unnamed region is an allocator's (glibc's
    arenas, WebKit's own heap, the JavaScript heap), "[heap]" glibc's main
    one."""
    first, last = details[1]["mappings"], details[-1]["mappings"]
    for name in TRACKED_PROCESSES:
        before, after = first.get(name, {}), last.get(name, {})
        grown = sorted(((after[k][1] - before.get(k, [0, 0])[1], k) for k in after), reverse=True)
        gone = sum(v[1] for k, v in before.items() if k not in after)
        print("%-8s %s: anonymous memory by mapping, minute 1 -> %d (KiB; %d KiB in mappings since unmapped): %s" % (
            kind, name, len(details) - 1, gone, ", ".join(
                "%s (size %d) %d -> %d" % (k or "?", after[k][0], before.get(k, [0, 0])[1], after[k][1])
                for change, k in grown[:6] if change > 0)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--minutes", type=int, default=10)
    parser.add_argument("--only", choices=["tembrix", "minimal"])
    parser.add_argument("--json")
    parser.add_argument("--games", default="".join(GAME_KEYS),
                        help="the menu numbers of the games to play, e.g. 13 (default: all); none: only open and close")
    parser.add_argument("--keys-per-second", type=float, default=0,
                        help="type one key at a time at this pace (default: bursts of six, about 15 a second)")
    parser.add_argument("--baseline", action="append", default=[], metavar="LABEL=BUILD",
                        help="also play the Tembrix of another build folder, e.g. an older version's")
    args = parser.parse_args()
    games = [] if args.games == "none" else list(args.games)
    if any(g not in GAME_KEYS for g in games):
        parser.error("--games takes the digits 1-%d or none" % len(GAME_KEYS))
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
            results[kind] = session(program, builds.get(kind, build), work, tray, args.minutes, kind, games, args.keys_per_second)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("\nload average at end: %s" % benchlib.load_average())
    for kind, (series, played, _) in results.items():
        first, last = series[1] if len(series) > 1 else series[0], series[-1]
        print("%-8s PSS before open %.1f MiB, after minute 1 %.1f, after minute %d %.1f: growth %+.1f MiB "
              "(%+.2f MiB a minute); anonymous memory growth %+.1f MiB; best scores reached %s" % (
                  kind, series[0][0] / 1024, first[0] / 1024, len(series) - 1, last[0] / 1024,
                  (last[0] - first[0]) / 1024, (last[0] - first[0]) / 1024 / max(1, len(series) - 2),
                  (last[1] - first[1]) / 1024, json.dumps(played)))
    for kind, (series, _, details) in results.items():
        if len(details) < 3:
            continue
        half = len(details) // 2
        print("%-8s anonymous memory by process, after minute 1 -> %d -> %d (second half %+.2f MiB a minute): %s" % (
            kind, half, len(details) - 1, (series[-1][1] - series[half][1]) / 1024 / (len(details) - 1 - half),
            ", ".join("%s %.1f -> %.1f -> %.1f" % (name, details[1]["processes"].get(name, (0, 0))[1] / 1024,
                                                     details[half]["processes"].get(name, (0, 0))[1] / 1024,
                                                     details[-1]["processes"].get(name, (0, 0))[1] / 1024)
                      for name in sorted(details[-1]["processes"]))))
    for kind, (_, _, details) in results.items():
        if len(details) >= 3:
            report_mappings(kind, details)
    if "minimal" in results:
        m = results["minimal"][0]
        for kind in (k for k in results if k != "minimal"):
            t = results[kind][0]
            print("ratio %s/minimal PSS: before open %.2f, after minute 1 %.2f, at the end %.2f" % (
                kind, t[0][0] / m[0][0], t[min(1, len(t) - 1)][0] / m[min(1, len(m) - 1)][0],
                t[-1][0] / m[-1][0]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({k: {"series": s, "best": b, "details": d} for k, (s, b, d) in results.items()}, f, indent=1)


if __name__ == "__main__":
    main()
