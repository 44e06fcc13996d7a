#!/usr/bin/python3
"""Frame pacing in play: the intervals between the page's requestAnimationFrame
callbacks while 2048 slides and while Snake runs, in the popup and in a large
detached window, at scale 1 and 2, with the app's memory-saving environment
as shipped, without it, and without each of its variables in turn.

    TEMBRIX_TEST_SCREEN=2880x2160x24 scripts/test-session.sh bench/app/frame_bench.py [BUILD]
        [--seconds 15] [--scales 1,2] [--containers popup,window] [--games 2048,snake]
        [--environment shipped,all] [--repeat N] [--baseline NAME=BUILD ...] [--json FILE]

For each environment and scale, Tembrix starts from exec with a fresh HOME
(GDK_SCALE set for it alone), is opened by a tray host's Activate, and each
game is played in turn for `--seconds`, first in the popup (460 x 760), then
in the detached window (the page's own detach message), resized to
1400 x 1000. While a game is played the page records the timestamp of every
animation frame; no reports leave the page until the phase ends.
  2048   arrow keys typed by xdotool into the window, one every 120 ms (each
         slide animates for 100 ms), "n" now and then for a new game; no more
         than 8 keys wait for the page at a time (the page counts the keys it
         had, reported as "keys").
  Snake  steered round the board by a script in the page, as view_bench.py
         does, so that it runs (and eats, and speeds up) the whole phase.

Reports per case: the count of intervals, p50, p95, p99, max (ms), how many
were over 25 ms (a frame missed at 60 Hz), the CPU the app's UI process and
its web process used over the phase (% of one core) and per frame (which a
busy machine changes less than the intervals), and the load average.
The goal is p95 <= 17 ms.

--environment takes a list of: "shipped" (the app as installed), "all" (none
of its memory-saving variables: TEMBRIX_MEMORY_SAVING_LEAVE_OUT=all), a
variable's name (all but that one, e.g. JSC_useJIT), or "each" (every
variable in turn). The switch is read by the app only
(common/memory_environment.h); the programs under test get it from this
script alone.

--baseline NAME=BUILD plays another build (another tree's, with that tree's
page) in the same run: each session of the build under test is followed by
the same session of each baseline, so that both meet the same machine, and
its cases are named after NAME.

The scale-2 window is 2800 x 2000 device pixels: run it on a screen at least
that large (TEMBRIX_TEST_SCREEN above); on a smaller one it is left out."""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402
from view_bench import SNAKE_PILOT, SNAKE_STEER  # noqa: E402

VARIABLES = ["GDK_GL", "WEBKIT_WEB_RENDER_DEVICE_FILE", "WEBKIT_DISABLE_DMABUF_RENDERER", "JSC_useJIT",
             "JSC_useWasm", "GALLIUM_DRIVER", "Malloc", "MALLOC_ARENA_MAX", "G_SLICE"]
MENU_DIGIT = {"2048": "1", "snake": "2"}
GAME_NAME = {"2048": "2048", "snake": "Snake"}
POPUP = (460, 760)
WINDOW = (1400, 1000)
KEY_MS = 120
IN_FLIGHT = 8
SLOW_MS = 25.0

FRAMES_START = r"""
(function () {
  window.__frameStop = false;
  window.__keysSeen = 0;
  if (!window.__keyCounter) {
    window.__keyCounter = true;
    document.addEventListener('keydown', function () { window.__keysSeen++; }, true);
  }
  var times = window.__frameTimes = [];
  function frame(t) { times.push(t); if (!window.__frameStop) requestAnimationFrame(frame); }
  requestAnimationFrame(frame);
  return true;
})()"""

FRAMES_STOP = r"""
(function () {
  window.__frameStop = true;
  clearInterval(window.__pilot);
  return { times: window.__frameTimes, size: [innerWidth, innerHeight], dpr: devicePixelRatio, keys: window.__keysSeen };
})()"""


def environment_of(name):
    """The variables a run adds to the program's environment."""
    if name == "shipped":
        return {}
    return {"TEMBRIX_MEMORY_SAVING_LEAVE_OUT": name}


def percentile(sorted_values, p):
    """Nearest rank."""
    if not sorted_values:
        return None
    rank = max(1, int(-(-p * len(sorted_values) // 100)))
    return sorted_values[min(rank, len(sorted_values)) - 1]


def summary(times):
    intervals = sorted(b - a for a, b in zip(times, times[1:]))
    return {
        "frames": len(intervals),
        "p50": percentile(intervals, 50), "p95": percentile(intervals, 95), "p99": percentile(intervals, 99),
        "max": intervals[-1] if intervals else None,
        "over25": sum(1 for v in intervals if v > SLOW_MS),
    }


def cpu_ticks(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError):
        return 0


def screen_size():
    out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True).stdout
    w = re.search(r"Width: (\d+)", out)
    h = re.search(r"Height: (\d+)", out)
    return (int(w.group(1)), int(h.group(1))) if w and h else (0, 0)


def windows_of(pid, timeout=10):
    """The program's visible X windows titled Tembrix: the detached game's among them."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Tembrix$"],
                             capture_output=True, text=True).stdout.split()
        if out:
            return out
        time.sleep(0.2)
    return []


def resize_window(pid, listener, scale):
    """Resizes the detached game's window until the page sees the wanted size."""
    for window in reversed(windows_of(pid)):
        subprocess.run(["xdotool", "windowsize", window, str(WINDOW[0] * scale), str(WINDOW[1] * scale)],
                       check=False)
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if listener.run("innerWidth") == WINDOW[0]:
                return True
            time.sleep(0.3)
    return False


def play_2048(listener, seconds):
    """Types moves for `seconds`; returns how many keys. Like a player who waits for the board,
    it lets no more than a few keys wait in the page."""
    moves = ["Left", "Down", "Right", "Down", "Left", "Down", "Up", "Down"]
    end = time.monotonic() + seconds
    typed = 0
    while time.monotonic() < end:
        while time.monotonic() < end and listener.run("window.__keysSeen") < typed - IN_FLIGHT:
            time.sleep(0.05)
        chunk = [moves[(typed + i) % len(moves)] for i in range(4)]
        if typed % 80 < 4:
            chunk.append("n")
        typed += len(chunk)
        benchlib.keys(*chunk, delay_ms=KEY_MS)
    return typed


def drain(listener, typed, timeout=60):
    """Waits until the page has had every key typed."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and listener.run("window.__keysSeen") < typed:
        time.sleep(0.2)


def play_snake(listener, seconds):
    listener.run(SNAKE_STEER)
    time.sleep(seconds)


def pick(listener, game):
    """Opens the game from the page's menu with its keys. Keys typed in a slow phase can still be
    queued: the page is given time to catch up before the keys are typed again."""
    title = None
    for _ in range(3):
        benchlib.keys("m", MENU_DIGIT[game])
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            title = listener.run("document.title")
            if title.endswith(GAME_NAME[game]):
                time.sleep(0.5)
                return
            time.sleep(0.5)
        if listener.run("!!document.querySelector('#menu:not([hidden])')"):
            benchlib.keys("Escape")
    raise RuntimeError("the page shows %r after the keys that pick %s" % (title, game))


def phase(program, listener, game, seconds):
    """Plays one game for `seconds` with the frames recorded; the summary."""
    pick(listener, game)
    web = benchlib.process_of(program.pid, "WebKitWebProces")
    listener.run(FRAMES_START)
    load = benchlib.load_average()
    started = time.monotonic()
    ui0, web0 = cpu_ticks(program.pid), cpu_ticks(web) if web else 0
    typed = 0
    if game == "2048":
        typed = play_2048(listener, seconds)
    else:
        play_snake(listener, seconds)
    ui1, web1 = cpu_ticks(program.pid), cpu_ticks(web) if web else 0
    wall = time.monotonic() - started
    got = listener.run(FRAMES_STOP, timeout=30)
    drain(listener, typed)
    result = summary(got["times"])
    result["keys"] = got["keys"]
    hz = os.sysconf("SC_CLK_TCK")
    result.update({"ui_cpu": 100.0 * (ui1 - ui0) / hz / wall, "web_cpu": 100.0 * (web1 - web0) / hz / wall,
                   "cpu_per_frame": 1000.0 * (ui1 - ui0 + web1 - web0) / hz / max(1, result["frames"]),
                   "load": load, "size": got["size"], "dpr": got["dpr"]})
    return result


def session(build, work, tray, env_name, scale, args, fits_window, label=None):
    home = benchlib.Home(work, "frames")
    home.env.update(environment_of(env_name))
    home.env["GDK_SCALE"] = str(scale)
    listener = benchlib.Listener()
    page = benchlib.make_page(os.path.join(home.root, "page"), listener.port, build)
    program = benchlib.Program("tembrix", build, page, home.env, tray)
    results = {}
    try:
        program.wait_ready()
        if not listener.wait_for("load", 60):
            raise RuntimeError("the page never loaded")
        listener.run(SNAKE_PILOT)
        time.sleep(2.0)
        for container in args.containers:
            if container == "popup":
                program.toggle(True)
                if not listener.wait_for("painted", 20):
                    raise RuntimeError("the popup never painted")
            else:
                if not fits_window:
                    print("  scale %d: the screen is too small for the %dx%d window, left out" % (
                        scale, WINDOW[0], WINDOW[1]), flush=True)
                    continue
                if "popup" not in args.containers:
                    program.toggle(True)
                    listener.wait_for("painted", 20)
                listener.run("TembrixUI.native.post('detach', ''); true")
                if not resize_window(program.pid, listener, scale):
                    print("  the detached window never took the size %dx%d: measured at the size it has" % WINDOW,
                          flush=True)
                time.sleep(1.0)
            time.sleep(1.0)
            for game in args.games:
                for _ in range(args.repeat):
                    result = phase(program, listener, game, args.seconds)
                    key = "%s%s scale %d %s %s" % (label + " " if label else "", env_name, scale, container, game)
                    results.setdefault(key, []).append(result)
                    print("  %-50s %s" % (key, line(result)), flush=True)
                    time.sleep(1.0)
    finally:
        program.stop()
        listener.close()
        home.remove()
    return results


def line(r):
    return ("n %4d  p50 %5.1f  p95 %5.1f  p99 %5.1f  max %6.1f  >25ms %3d  UI %3.0f%%  web %3.0f%%  "
            "CPU/frame %4.1f ms  keys %3d  view %dx%d@%g  load %s") % (
        r["frames"], r["p50"] or 0, r["p95"] or 0, r["p99"] or 0, r["max"] or 0, r["over25"], r["ui_cpu"],
        r["web_cpu"], r["cpu_per_frame"], r["keys"], r["size"][0], r["size"][1], r["dpr"], r["load"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--seconds", type=float, default=15)
    parser.add_argument("--scales", default="1,2")
    parser.add_argument("--containers", default="popup,window")
    parser.add_argument("--games", default="2048,snake")
    parser.add_argument("--environment", default="shipped,all")
    parser.add_argument("--repeat", type=int, default=1, help="phases of each case in a row")
    parser.add_argument("--baseline", action="append", default=[], metavar="NAME=BUILD",
                        help="another build measured in the same run, session by session")
    parser.add_argument("--json")
    args = parser.parse_args()
    args.containers = args.containers.split(",")
    args.games = args.games.split(",")
    scales = [int(s) for s in args.scales.split(",")]
    environments = []
    for name in args.environment.split(","):
        environments.extend(VARIABLES if name == "each" else [name])
    for name in environments:
        if name not in ("shipped", "all") and name not in VARIABLES:
            parser.error("unknown environment %r (shipped, all, each or one of %s)" % (name, ", ".join(VARIABLES)))
    if any(c not in ("popup", "window") for c in args.containers) or any(g not in MENU_DIGIT for g in args.games):
        parser.error("--containers takes popup,window and --games 2048,snake")
    for tool in ("xdotool", "xwininfo"):
        if not shutil.which(tool):
            sys.exit("frame_bench needs %s" % tool)
    build = os.path.abspath(args.build)
    builds = [(None, build)]
    for item in args.baseline:
        name, sep, path = item.partition("=")
        if not sep or not name or not os.path.exists(os.path.join(path, "tembrix")):
            parser.error("--baseline takes NAME=BUILD, a build folder with tembrix in it: %r" % item)
        builds.append((name, os.path.abspath(path)))
    if len(builds) > 1:
        builds[0] = ("this", build)
    screen = screen_size()
    work = tempfile.mkdtemp(prefix="tembrix-frame-bench-")
    tray = benchlib.TrayHost()
    results = {}
    print("screen %dx%d, load average at start: %s" % (screen[0], screen[1], benchlib.load_average()), flush=True)
    try:
        for env_name in environments:
            for scale in scales:
                fits = screen[0] >= WINDOW[0] * scale and screen[1] >= WINDOW[1] * scale
                for label, tree in builds:
                    print("%senvironment %s, GDK_SCALE=%d" % (label + ": " if label else "", env_name, scale),
                          flush=True)
                    results.update(session(tree, work, tray, env_name, scale, args, fits, label))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\nload average at end: %s" % benchlib.load_average())
    print("\n| case | frames | p50 | p95 | p99 | max | >25 ms | UI CPU | web CPU | CPU/frame | load |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for key, runs in results.items():
        for r in runs:
            print("| %s | %d | %.1f | %.1f | %.1f | %.1f | %d | %.0f%% | %.0f%% | %.1f ms | %s |" % (
                key, r["frames"], r["p50"] or 0, r["p95"] or 0, r["p99"] or 0, r["max"] or 0, r["over25"],
                r["ui_cpu"], r["web_cpu"], r["cpu_per_frame"], r["load"].split()[0]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
