#!/usr/bin/python3
"""What the user sees and what it costs: Tembrix against the smallest WebKitGTK
program that loads the same page, alternating in one run.

    scripts/test-session.sh bench/app/view_bench.py [BUILD] [--runs N]
        [--cache cold|warm] [--opens N] [--settle SECONDS] [--json FILE]

Each run starts both programs in turn (which goes first alternates) from exec
and measures, for each:
  exec->ready       Tembrix: exec until RegisterStatusNotifierItem reaches the
                    tray host. The minimal program has no icon: exec until its
                    main loop runs (GTK and WebKit started, the nearest thing).
  exec->loaded      exec until the page's load event reaches the listener.
  PSS idle          summed over the program and its WebKit processes, the page
                    loaded, before any open ("USS" beside it: private pages
                    only, which other programs on the machine do not skew).
  first paint       the first open after start: the click until the X server
                    shows a frame of the page's own pixels (matched against
                    the frame shown once the page has settled), read back on
                    every screen damage.
  visible           the click until the page hears visibilitychange (the
                    page's own wall-clock time of the event).
  PSS after open    after one open and close, `--settle` seconds later.
  later paint       the same as first paint for each of `--opens` later opens.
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


def measure(kind, build, work, cache, args, tray, probe):
    home = benchlib.Home(work, kind, cache)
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
        result["pss_idle"], result["uss_idle"] = benchlib.memory_kib(program.pid)

        clicked, result["visible_first"] = open_and_wait(program, listener, probe, 30)
        time.sleep(1.0)
        probe.reference()
        shown, result["frames_first"] = probe.first_match()
        result["paint_first"] = shown - clicked if (clicked and shown) else None
        program.toggle(False)
        time.sleep(args.settle)
        result["pss_opened"], result["uss_opened"] = benchlib.memory_kib(program.pid)

        paints, visibles = [], []
        for _ in range(args.opens):
            clicked, visible = open_and_wait(program, listener, probe, 10)
            time.sleep(0.3)
            shown, _ = probe.first_match()
            paints.append(shown - clicked if (clicked and shown) else None)
            visibles.append(visible)
            program.toggle(False)
            time.sleep(0.7)
        result["paint_later"] = benchlib.median(paints)
        result["visible_later"] = benchlib.median(visibles)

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
    ("pss_idle", "PSS loaded, never opened", "MiB", 1 / 1024.0),
    ("pss_opened", "PSS after one open and close", "MiB", 1 / 1024.0),
    ("uss_idle", "USS loaded, never opened", "MiB", 1 / 1024.0),
    ("uss_opened", "USS after one open and close", "MiB", 1 / 1024.0),
    ("snake_fps", "Snake: new frames on screen /s", "fps", 1.0),
    ("raf_fps", "Snake: requestAnimationFrame /s", "fps", 1.0),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cache", choices=["cold", "warm"], default="cold")
    parser.add_argument("--opens", type=int, default=5)
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--only", choices=["tembrix", "minimal"], help="measure one program alone")
    parser.add_argument("--json", help="write every sample to this file")
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    work = tempfile.mkdtemp(prefix="tembrix-view-bench-")
    tray = benchlib.TrayHost()
    probe = benchlib.Probe(build)
    kinds = [args.only] if args.only else ["minimal", "tembrix"]
    caches = {k: (os.path.join(work, "cache-" + k) if args.cache == "warm" else None) for k in kinds}
    samples = {k: [] for k in kinds}
    print("load average at start: %s   cache: %s" % (benchlib.load_average(), args.cache), flush=True)
    try:
        if args.cache == "warm":
            for kind in kinds:
                os.makedirs(caches[kind])
                measure(kind, build, work, caches[kind], argparse.Namespace(**{**vars(args), "opens": 0}),
                        tray, probe)
        for run in range(args.runs):
            order = kinds if run % 2 == 0 else list(reversed(kinds))
            for kind in order:
                result = measure(kind, build, work, caches[kind], args, tray, probe)
                samples[kind].append(result)
                print("run %d %-8s %s   (load %s)" % (
                    run + 1, kind, " ".join("%s=%s" % (k, "%.4g" % v if isinstance(v, float) else v)
                                            for k, v in result.items()), benchlib.load_average()), flush=True)
    finally:
        probe.close()
        shutil.rmtree(work, ignore_errors=True)

    print("\nmedians over %d runs (cache %s), load average at end: %s" % (args.runs, args.cache,
                                                                        benchlib.load_average()))
    print("%-36s %12s %12s %8s" % ("", "tembrix", "minimal", "ratio"))
    for key, label, unit, scale in ROWS:
        values = {k: benchlib.median([s.get(key) for s in samples[k]]) for k in kinds}
        cells = []
        for k in ("tembrix", "minimal"):
            v = values.get(k)
            cells.append("%9.1f %-3s" % (v * scale, unit) if v is not None else "%12s" % "-")
        t, m = values.get("tembrix"), values.get("minimal")
        ratio = "%8.2f" % (t / m) if t is not None and m else "%8s" % "-"
        print("%-36s %s %s %s" % (label, cells[0], cells[1], ratio))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"cache": args.cache, "samples": samples}, f, indent=1)


if __name__ == "__main__":
    main()
