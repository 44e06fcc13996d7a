#!/usr/bin/python3
"""What the user sees and what it costs: Tembrix against the smallest WebKitGTK
program that loads the same page, alternating in one run.

    scripts/test-session.sh bench/app/view_bench.py [BUILD] [--runs N]
        [--cache cold|warm] [--opens N] [--settle SECONDS] [--json FILE]
        [--baseline LABEL=OTHER_BUILD]

Each run starts both programs in turn (which goes first alternates) from exec
and measures, for each:
  exec->ready       Tembrix: exec until RegisterStatusNotifierItem reaches the
                    tray host. The minimal program has no icon: exec until its
                    main loop runs (GTK and WebKit started, the nearest thing).
  exec->loaded      exec until the page's load event reaches the listener.
  PSS idle          summed over the program and its WebKit processes, the page
                    loaded, before any open. PSS splits shared pages among
                    every process that maps them, other programs on the
                    machine included; "anonymous" beside it counts the
                    processes' own heap pages, which nothing else skews.
  first paint       the first open after start: the click until the X server
                    shows a frame of the page's own pixels, read back on every
                    screen damage and matched against what a later open shows
                    once settled (so a blank or half-drawn window never
                    counts). The first open is held open for a few seconds.
  visible           the click until the page hears visibilitychange (the
                    page's own wall-clock time of the event).
  PSS after open    after one open and close, `--settle` seconds later.
  later paint       the same as first paint for each of `--opens` later opens,
                    about a second apart, and for one more open after
                    `--pause` seconds hidden (the open users mostly make,
                    which can take longer than opens a second apart).
  snake fps         with the window open and Snake steered round the board by
                    a script: new frames on screen a second, and the page's
                    requestAnimationFrame rate.
The click: for Tembrix, Activate over D-Bus as a tray host calls it (the popup
opens under the icon); for the minimal program, whose page loaded in a hidden
window, a line on its standard input that shows and presents the window. Both
hide again the same way.

With --cache cold every start has a fresh HOME and XDG_CACHE_HOME (Mesa's
shader cache lives there); with --cache warm each program keeps one cache
folder, filled by a start that is not counted."""

import argparse
import json
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

SNAKE_PILOT = r"""
(function () {
  var U = window.TembrixUI;
  if (!window.__snakeWrapped) {
    var make = U.games.snake.create;
    U.games.snake.create = function (ctx) { var i = make(ctx); window.__snake = i; return i; };
    window.__snakeWrapped = true;
  }
  return true;
})()"""

# Round the board's inner ring; from the start row, up to the ring first.
SNAKE_STEER = r"""
(function () {
  var s = window.__snake;
  clearInterval(window.__pilot);
  s.newGame();
  function want(h, dir) {
    var lo = 1, hi = 15;
    if (h.y === lo && h.x < hi) return 'right';
    if (h.x === hi && h.y < hi) return 'down';
    if (h.y === hi && h.x > lo) return 'left';
    if (h.x === lo && h.y > lo) return 'up';
    return dir === 'down' ? 'left' : 'up';
  }
  window.__pilot = setInterval(function () {
    var st = s.state();
    if (st.dead) { s.newGame(); }
    var w = want(st.snake[0], st.queue.length ? st.queue[st.queue.length - 1] : st.dir);
    var keys = { up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight' };
    s.onKey({ key: keys[w] });
  }, 15);
  return true;
})()"""

FIRST_OPEN_HOLD = 3.0

RAF_RATE = r"""
new Promise(function (done) {
  var n = 0, start = performance.now();
  function frame(t) { n++; if (t - start < %d) requestAnimationFrame(frame); else done(n * 1000 / (t - start)); }
  requestAnimationFrame(frame);
})"""


def open_and_wait(program, listener, probe, timeout):
    """One click that opens; returns (paint seconds, visible seconds)."""
    listener.drain()
    probe.arm(program.pid)
    clicked = time.monotonic()
    clicked_wall = time.time()
    program.toggle(True)
    visible = listener.wait_for("visibility", timeout, after=clicked_wall - 0.001, state="visible")
    painted = listener.wait_for("painted", timeout, after=clicked_wall - 0.001)
    if not painted:
        return None, None
    return clicked, (visible[1]["t"] / 1000.0 - clicked_wall if visible else None)


def measure(kind, build, work, cache, args, tray, probe, extra_env=None):
    home = benchlib.Home(work, kind, cache)
    home.env.update(extra_env or {})
    listener = benchlib.Listener()
    page = benchlib.make_page(os.path.join(home.root, "page"), listener.port)
    program = benchlib.Program(kind, build, page, home.env, tray)
    result = {}
    try:
        result["ready"] = program.wait_ready()
        loaded = listener.wait_for("load", 60)
        if not loaded:
            raise RuntimeError("%s: the page never loaded" % kind)
        result["loaded"] = loaded[0] - program.exec_at
        time.sleep(args.settle)
        result["pss_idle"], result["anon_idle"] = benchlib.memory_kib(program.pid)

        first_click, result["visible_first"] = open_and_wait(program, listener, probe, 30)
        # The first paint can be slow: keep recording a while; its frames are
        # judged against the reference that a later open gives.
        time.sleep(FIRST_OPEN_HOLD)
        program.toggle(False)
        probe.stash()
        time.sleep(args.settle)
        result["pss_opened"], result["anon_opened"] = benchlib.memory_kib(program.pid)

        paints, visibles = [], []
        for n in range(max(1, args.opens)):
            clicked, visible = open_and_wait(program, listener, probe, 10)
            time.sleep(0.3)
            if n == 0 and not probe.reference():
                print("%s: the window never settled on the page" % kind, file=sys.stderr)
            shown, _ = probe.first_match()
            paints.append(shown - clicked if (clicked and shown) else None)
            visibles.append(visible)
            program.toggle(False)
            time.sleep(0.7)
        if args.opens:
            result["paint_later"] = benchlib.median(paints)
            result["visible_later"] = benchlib.median(visibles)
        if args.pause:
            # Users mostly open after the popup has been hidden a while,
            # which can take longer than opens a second apart.
            time.sleep(args.pause)
            clicked, result["visible_paused"] = open_and_wait(program, listener, probe, 10)
            time.sleep(0.3)
            shown, _ = probe.first_match()
            result["paint_paused"] = shown - clicked if (clicked and shown) else None
            program.toggle(False)
            time.sleep(0.7)
        shown, result["frames_first"] = probe.first_match(stashed=True)
        result["paint_first"] = shown - first_click if (first_click and shown) else None
        if args.dump:
            probe.dump(os.path.join(args.dump, "%s-%d" % (kind, int(time.time()))))

        listener.run(SNAKE_PILOT)
        open_and_wait(program, listener, probe, 10)
        time.sleep(0.3)
        benchlib.keys("m", "2")
        time.sleep(0.5)
        listener.run(SNAKE_STEER)
        time.sleep(1.0)
        result["snake_fps"] = probe.count(5.0) / 5.0
        result["raf_fps"] = listener.run(RAF_RATE % 3000)
        listener.run("clearInterval(window.__pilot); true")
        program.toggle(False)
    finally:
        program.stop()
        listener.close()
        home.remove()
    return result


ROWS = [
    ("ready", "exec->ready (icon / main loop)", "ms", 1000.0),
    ("loaded", "exec->loaded", "ms", 1000.0),
    ("paint_first", "first open: click->page pixels", "ms", 1000.0),
    ("visible_first", "first open: click->visible", "ms", 1000.0),
    ("paint_later", "later open: click->page pixels", "ms", 1000.0),
    ("visible_later", "later open: click->visible", "ms", 1000.0),
    ("paint_paused", "open after a pause: ->page pixels", "ms", 1000.0),
    ("visible_paused", "open after a pause: ->visible", "ms", 1000.0),
    ("pss_idle", "PSS loaded, never opened", "MiB", 1 / 1024.0),
    ("pss_opened", "PSS after one open and close", "MiB", 1 / 1024.0),
    ("anon_idle", "anonymous memory, never opened", "MiB", 1 / 1024.0),
    ("anon_opened", "anonymous memory, after open+close", "MiB", 1 / 1024.0),
    ("snake_fps", "Snake: new frames on screen /s", "fps", 1.0),
    ("raf_fps", "Snake: requestAnimationFrame /s", "fps", 1.0),
]


def program_of(kind):
    return "minimal" if kind == "minimal" else "tembrix"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cache", choices=["cold", "warm"], default="cold")
    parser.add_argument("--opens", type=int, default=5)
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--pause", type=float, default=30.0,
                        help="seconds hidden before one more open (0: none)")
    parser.add_argument("--only", choices=["tembrix", "minimal"], help="measure one program alone")
    parser.add_argument("--json", help="write every sample to this file")
    parser.add_argument("--private-libs", action="store_true",
                        help="run both programs on private copies of the shared libraries (steadier PSS on a "
                             "machine where other programs use WebKit too)")
    parser.add_argument("--dump", help="write the frames of the last open of each start into this folder")
    parser.add_argument("--variant", action="append", default=[], metavar="LABEL:NAME=VALUE,...",
                        help="also measure Tembrix with these environment variables (repeatable)")
    parser.add_argument("--baseline", action="append", default=[], metavar="LABEL=BUILD",
                        help="also measure the Tembrix of another build folder, e.g. an older "
                             "version's (repeatable)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    variants = {}
    for text in args.variant:
        label, _, assignments = text.partition(":")
        variants[label] = dict(a.split("=", 1) for a in assignments.split(",") if a)
    builds = {}
    for text in args.baseline:
        label, _, folder = text.partition("=")
        builds[label] = os.path.abspath(folder)

    work = tempfile.mkdtemp(prefix="tembrix-view-bench-")
    tray = benchlib.TrayHost()
    probe = benchlib.Probe(build)
    if args.private_libs:
        os.environ.update(benchlib.private_libraries(work, build))
    kinds = [args.only] if args.only else ["minimal", "tembrix"]
    kinds += list(variants) + list(builds)
    caches = {k: (os.path.join(work, "cache-" + k) if args.cache == "warm" else None) for k in kinds}
    samples = {k: [] for k in kinds}
    print("load average at start: %s   cache: %s" % (benchlib.load_average(), args.cache), flush=True)
    try:
        if args.cache == "warm":
            for kind in kinds:
                os.makedirs(caches[kind])
                measure(program_of(kind), builds.get(kind, build), work, caches[kind],
                        argparse.Namespace(**{**vars(args), "opens": 0, "pause": 0}), tray, probe, variants.get(kind))
        for run in range(args.runs):
            order = kinds if run % 2 == 0 else list(reversed(kinds))
            for kind in order:
                try:
                    result = measure(program_of(kind), builds.get(kind, build), work, caches[kind], args, tray,
                                     probe, variants.get(kind))
                except RuntimeError as failure:
                    # One start that went wrong (a key lost on a loaded
                    # machine) costs its sample, not the whole run.
                    print("run %d %-8s failed: %s" % (run + 1, kind, failure), flush=True)
                    continue
                samples[kind].append(result)
                print("run %d %-8s %s   (load %s)" % (
                    run + 1, kind, " ".join("%s=%s" % (k, "%.4g" % v if isinstance(v, float) else v)
                                            for k, v in result.items()), benchlib.load_average()), flush=True)
    finally:
        probe.close()
        shutil.rmtree(work, ignore_errors=True)

    print("\nmedians over %d runs (cache %s), load average at end: %s" % (args.runs, args.cache,
                                                                        benchlib.load_average()))
    columns = [k for k in kinds if k != "minimal"] + (["minimal"] if "minimal" in kinds else [])
    print("%-36s" % "" + "".join(" %16s" % k[:16] for k in columns) + "   ratios to minimal")
    for key, label, unit, scale in ROWS:
        values = {k: benchlib.median([s.get(key) for s in samples[k]]) for k in kinds}
        cells = "".join(" %12.1f %-3s" % (values[k] * scale, unit) if values[k] is not None else " %16s" % "-"
                        for k in columns)
        m = values.get("minimal")
        ratios = " ".join("%6.2f" % (values[k] / m) if values[k] is not None and m else "%6s" % "-"
                          for k in columns if k != "minimal")
        print("%-36s%s   %s" % (label, cells, ratios))
    if "minimal" in kinds:
        idle = benchlib.median([s.get("pss_idle") for s in samples["minimal"]])
        print("%-36s" % "PSS after open / minimal never opened" + "".join(
            " %16.2f" % (benchlib.median([s.get("pss_opened") for s in samples[k]]) / idle)
            for k in columns if k != "minimal"))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"cache": args.cache, "samples": samples}, f, indent=1)


if __name__ == "__main__":
    main()
