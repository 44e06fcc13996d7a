#!/usr/bin/env python3
"""Two Tembrix processes with the shipped page (and a small driver script of
the test's, tests/fixtures/lan-shipped/driver.js) play Connect Four over the
LAN: each hello names its player, so the host shows the name its guest typed
in the lobby and the guest the host's computer name; a hello of another
protocol version makes the host end the link with a notice and host again;
after a drop (the link's packets dropped with nftables) both keep the game,
say they wait for the other, and the guest comes back to the board, turn and
round as they were; a guest told the host is busy goes back to the lobby with
a notice.

Needs DISPLAY, TEMBRIX_LAN_SERVICES (the test services) and the built app;
exits 77 (skipped) without them."""
import shutil
import subprocess
import sys
import time

import lan_apps


def main():
    if lan_apps.skipped():
        return lan_apps.SKIP
    if not shutil.which("nft"):
        print("skipped: needs nft")
        return lan_apps.SKIP
    with lan_apps.shipped_page_apps() as apps:
        return run(apps)


def run(apps):
    reports = apps.reports
    ask, until, since = lan_apps.page_queries(apps)

    status = "document.querySelector('.c4-status').textContent"
    texts = "Tembrix.i18n.STRINGS"

    # The name the player typed in the lobby, remembered with the prefs.
    name = lan_apps.connect4_host_and_guest(apps, ask, "Ayşe Yılmaz")

    def join():
        start = len(reports.seen)
        ask("guest", f"TembrixUI.lan.cmd('join', {name!r})")
        since("guest", "event", start, lambda e: e == {"ev": "connected", "role": "guest"}, "connected")
        since("host", "event", start, lambda e: e == {"ev": "connected", "role": "host"}, "connected")

    join()
    # Each side shows who the other is: the typed name, and the host's
    # computer name without the instance's number.
    host_line = until("host", f"{status}.includes('Ayşe Yılmaz') && {status}", "the guest's name shown")
    guest_line = until("guest", f"{status}.includes('Alpha \\u00b7') && {status}", "the host's name shown")
    assert "#" not in guest_line, guest_line
    print(f"host shows: {host_line!r}; guest shows: {guest_line!r}")
    assert ask("guest", "JSON.parse(localStorage.getItem(Tembrix.record.STORAGE_KEY)).prefs.lanName") == \
        "Ayşe Yılmaz"

    # A hello of another version: the host says why, ends the link, hosts again.
    start = len(reports.seen)
    version_texts = ask("host", f"[{texts}.en.lanVersion, {texts}.tr.lanVersion]")
    ask("guest", "TembrixUI.lan.send({t: 'hello', v: 1, name: 'Old'})")
    since("host", "toast", start, lambda b: b["text"] in version_texts, "the version notice")
    since("guest", "event", start, lambda e: e == {"ev": "closed"}, "closed")
    since("host", "event", start, lambda e: e["ev"] == "hosting", "hosting again")
    assert until("host", "document.querySelector('.lobby-note') && "
                         "document.querySelector('.lobby-note').textContent", "the lobby's notice") in version_texts
    assert not [b for (r, k, b) in reports.seen[start:] if r == "host" and k == "toast"
                and b["text"] not in version_texts], reports.seen[start:]

    # Free again: listed again, and the same guest joins. Whether the guest's
    # browser ever saw the host go is a matter of timing: avahi keeps a
    # withdrawn service for a second, and an announcement of the same name
    # within it refreshes the entry instead of replacing it. So the guest's
    # list is read, not its events.
    until("guest", f"TembrixUI.lan.state().peers.includes({name!r})", "the host listed again")
    join()

    # A game under way; then the link's packets are dropped both ways.
    game = "TembrixUI.shell.current()"
    ask("host", f"{game}.drop(3)")
    until("guest", f"{game}.state().moves === 1", "the host's move")
    ask("guest", f"{game}.drop(4)")
    until("host", f"{game}.state().moves === 2", "the guest's move")
    ask("host", f"{game}.drop(3)")
    until("guest", f"{game}.state().moves === 3", "the host's second move")
    kept = ask("host", f"JSON.stringify([{game}.state().board, {game}.state().turn])")
    port = lan_apps.link_port()
    start = len(reports.seen)
    rules = (f"table inet tbx_cut {{\n chain in {{\n  type filter hook input priority 0; policy accept;\n"
             f"  tcp dport {port} drop\n  tcp sport {port} drop\n }}\n}}\n")
    subprocess.run(["nft", "-f", "-"], input=rules, text=True, check=True)
    cut = time.monotonic()
    lost_texts = {role: ask(role, f"[{texts}.en.lanLost, {texts}.tr.lanLost]") for role in ("host", "guest")}
    for role, other in (("host", "Ayşe Yılmaz"), ("guest", "Alpha")):
        since(role, "event", start, lambda e: e == {"ev": "closed"}, "closed after the drop", timeout=15)
        line = until(role, f"{status}", "the lost line")
        assert line in [x.replace("{0}", other) for x in lost_texts[role]], line
    print(f"both saw the drop after {time.monotonic() - cut:.1f} s")
    subprocess.run(["nft", "delete", "table", "inet", "tbx_cut"], check=True)
    # The guest comes back on its own: the same game, turn and round.
    since("guest", "event", start, lambda e: e == {"ev": "connected", "role": "guest"}, "connected again", timeout=90)
    back = ask("host", f"[{texts}.en.lanBack, {texts}.tr.lanBack]")
    since("host", "toast", start, lambda b: b["text"] in [x.replace("{0}", "Ayşe Yılmaz") for x in back], "is back")
    since("guest", "toast", start, lambda b: b["text"] in [x.replace("{0}", "Alpha") for x in back], "is back")
    until("guest", f"JSON.stringify([{game}.state().board, {game}.state().turn]) === {kept!r}", "the kept game")
    assert ask("host", f"JSON.stringify([{game}.state().board, {game}.state().turn])") == kept
    ask("guest", f"{game}.drop(5)")
    until("host", f"{game}.state().moves === 4", "play goes on")

    # Told the host is busy: the guest leaves with a notice; the host hears
    # "closed" and goes on hosting.
    start = len(reports.seen)
    busy_texts = ask("guest", f"[{texts}.en.lanBusy, {texts}.tr.lanBusy].map((t) => t.replace('{{0}}', "
                              f"TembrixUI.lan.state().peer))")
    ask("guest", "window.__lan({ev: 'msg', data: {t: 'busy'}}), true")
    since("guest", "toast", start, lambda b: b["text"] in busy_texts, "the busy notice")
    since("host", "event", start, lambda e: e == {"ev": "closed"}, "closed")
    assert until("guest", "TembrixUI.lan.state().phase !== 'connected' && "
                          "document.querySelector('.lobby-note').textContent", "the lobby's notice") in busy_texts
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
