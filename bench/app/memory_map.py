#!/usr/bin/python3
"""Where the memory of Tembrix and of the minimal WebKitGTK program is: each
process of each (UI, web, network, sandbox helpers) broken down by mapping,
with the page loaded and never shown, and again after one open and close.

    scripts/test-session.sh /usr/bin/python3 bench/app/memory_map.py [BUILD]
        [--settle SECONDS] [--top N] [--variant LABEL:NAME=VALUE,...]

For each mapping (a library or file by its base name; anonymous regions as
[heap], [stack], [anon] or the name the process gave them) it prints PSS,
private dirty pages and anonymous pages in KiB, largest PSS first, the
programs side by side. Private dirty pages are the process's own whatever
else runs on the machine; PSS of a shared library depends on who else maps
it."""

import argparse
import collections
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402


def role(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            argv = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
    except OSError:
        return None
    if not argv:
        return None
    name = os.path.basename(argv[0])
    if name in ("tembrix", "minimal_webview"):
        return "ui"
    if "WebKitWebProcess" in name:
        return "web"
    if "WebKitNetworkProcess" in name:
        return "network"
    if name == "bwrap":
        # bwrap runs the helper it confines: name it after that helper.
        helper = next((os.path.basename(a) for a in argv[1:] if "WebKit" in a or "dbus-proxy" in a), "?")
        return "bwrap(%s)" % helper
    return name


def mapping_name(line):
    fields = line.split(None, 5)
    if len(fields) < 6:
        return "[anon]"
    path = fields[5].strip()
    if path.startswith("["):
        return path.split(":")[0] + "]" if path.startswith("[anon:") else path
    if path.startswith("/memfd:"):
        return "memfd:" + path[7:].split(" ")[0]
    return os.path.basename(path.replace(" (deleted)", ""))


def breakdown(pid):
    """{mapping: Counter(pss, dirty, anon, rss)} of one process, in KiB."""
    found = collections.defaultdict(collections.Counter)
    for header, sizes in benchlib.mappings(pid):
        counts = found[mapping_name(header)]
        for field, key in (("Pss", "pss"), ("Private_Dirty", "dirty"), ("Anonymous", "anon"), ("Rss", "rss")):
            counts[key] += sizes.get(field, 0)
    return found


def snapshot(pid):
    """{role: {mapping: Counter}} over the program and what it started."""
    found = {}
    for p in benchlib.descendants(pid):
        r = role(p)
        if r is None:
            continue
        while r in found:
            r += "'"
        found[r] = breakdown(p)
    return found


def totals(maps):
    total = collections.Counter()
    for counts in maps.values():
        total.update(counts)
    return total


def report(title, snapshots, top):
    print("\n==== %s" % title)
    labels = list(snapshots)
    print("%-28s" % "total PSS/dirty/anon KiB" + "".join("%28s" % l for l in labels))
    roles = []
    for snap in snapshots.values():
        roles += [r for r in snap if r not in roles]
    grand = {l: collections.Counter() for l in labels}
    for r in roles:
        cells = []
        for l in labels:
            t = totals(snapshots[l].get(r, {}))
            grand[l].update(t)
            cells.append("%9d %8d %8d" % (t["pss"], t["dirty"], t["anon"]))
        print("%-28s" % r + " ".join(cells))
    print("%-28s" % "ALL" + " ".join("%9d %8d %8d" % (grand[l]["pss"], grand[l]["dirty"], grand[l]["anon"])
                                      for l in labels))
    for r in roles:
        merged = collections.defaultdict(dict)
        for l in labels:
            for name, counts in snapshots[l].get(r, {}).items():
                merged[name][l] = counts
        order = sorted(merged, key=lambda n: -max(c["pss"] for c in merged[n].values()))
        print("\n-- %s: PSS / private dirty / anonymous KiB, by mapping" % r)
        for name in order[:top]:
            cells = []
            for l in labels:
                c = merged[name].get(l, collections.Counter())
                cells.append("%9d %8d %8d" % (c["pss"], c["dirty"], c["anon"]))
            print("%-28s" % name[:28] + " ".join(cells))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--top", type=int, default=25)
    parser.add_argument("--variant", action="append", default=[], metavar="LABEL:NAME=VALUE,...")
    parser.add_argument("--private-libs", action="store_true",
                        help="private copies of the shared libraries, as view_bench.py --private-libs")
    parser.add_argument("--no-open", action="store_true", help="only the page loaded, never shown")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    kinds = {"minimal": ("minimal", {}), "tembrix": ("tembrix", {})}
    for text in args.variant:
        label, _, assignments = text.partition(":")
        kinds[label] = ("tembrix", dict(a.split("=", 1) for a in assignments.split(",") if a))

    work = tempfile.mkdtemp(prefix="tembrix-memory-map-")
    tray = benchlib.TrayHost()
    if args.private_libs:
        os.environ.update(benchlib.private_libraries(work, build))
    idle, opened = {}, {}
    try:
        for label, (kind, extra) in kinds.items():
            home = benchlib.Home(work, label)
            home.env.update(extra)
            listener = benchlib.Listener()
            page = benchlib.make_page(os.path.join(home.root, "page"), listener.port)
            program = benchlib.Program(kind, build, page, home.env, tray)
            try:
                program.wait_ready()
                if not listener.wait_for("load", 60):
                    raise RuntimeError("%s: the page never loaded" % label)
                time.sleep(args.settle)
                idle[label] = snapshot(program.pid)
                if args.no_open:
                    continue
                program.toggle(True)
                listener.wait_for("painted", 20)
                time.sleep(2)
                program.toggle(False)
                time.sleep(args.settle)
                opened[label] = snapshot(program.pid)
            except RuntimeError as failure:
                print("%s failed: %s" % (label, failure), flush=True)
            finally:
                program.stop()
                listener.close()
                home.remove()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    report("page loaded, never shown", idle, args.top)
    if opened:
        report("after one open and close", opened, args.top)


if __name__ == "__main__":
    main()
