#!/usr/bin/python3
"""How soon the tray icon is up: exec until RegisterStatusNotifierItem reaches
the tray host's watcher, and exec until the game page's load event, for the
Tembrix of one or more build folders, alternating in one run.

    scripts/test-session.sh bench/app/icon_bench.py [LABEL=BUILD ...] [--runs N]

With no LABEL=BUILD, the build folder "build" alone. Each start gets a fresh
HOME and XDG folders; which build goes first alternates from run to run, so
that every build meets the same machine state. The program files stay in the
page cache between starts (a warm start, as after the first of a session)."""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402


def start_once(build, work, tray):
    home = benchlib.Home(work, "icon")
    listener = benchlib.Listener()
    page = benchlib.make_page(os.path.join(home.root, "page"), listener.port)
    program = benchlib.Program("tembrix", build, page, home.env, tray)
    try:
        icon = program.wait_ready()
        loaded = listener.wait_for("load", 60)
        if not loaded:
            raise RuntimeError("the page never loaded")
        return icon, loaded[0] - program.exec_at
    finally:
        program.stop()
        listener.close()
        home.remove()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("builds", nargs="*", metavar="LABEL=BUILD")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    builds = {}
    for text in args.builds or ["build=build"]:
        label, _, folder = text.partition("=")
        builds[label] = os.path.abspath(folder or label)

    work = tempfile.mkdtemp(prefix="tembrix-icon-bench-")
    tray = benchlib.TrayHost()
    samples = {label: [] for label in builds}
    print("load average at start: %s" % benchlib.load_average(), flush=True)
    try:
        # One start of each that is not counted: the files into the page cache.
        for build in builds.values():
            start_once(build, work, tray)
        for run in range(args.runs):
            order = list(builds) if run % 2 == 0 else list(reversed(builds))
            for label in order:
                icon, loaded = start_once(builds[label], work, tray)
                samples[label].append((icon, loaded))
                print("run %d %-10s exec->icon %6.1f ms   exec->loaded %6.1f ms   (load %s)"
                      % (run + 1, label, icon * 1000, loaded * 1000, benchlib.load_average()), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("\nmedians over %d runs, load average at end: %s" % (args.runs, benchlib.load_average()))
    print("%-10s %14s %16s" % ("", "exec->icon", "exec->loaded"))
    for label, values in samples.items():
        print("%-10s %11.1f ms %13.1f ms" % (label, benchlib.median([v[0] for v in values]) * 1000,
                                              benchlib.median([v[1] for v in values]) * 1000))


if __name__ == "__main__":
    main()
