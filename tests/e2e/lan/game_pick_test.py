#!/usr/bin/env python3
"""Two Tembrix processes with the shipped page: the host picks the game in the
shared lobby and its guest, joining from Connect Four's lobby, follows it.
Memory: both lay out the host's deal, turns alternate (a pair scores and plays
again, a miss passes the turn) and both show the same scores. Then, after
leaving, the host picks Reversi and the guest follows again: a move on one
side is the same board on the other.

Needs DISPLAY, TEMBRIX_LAN_SERVICES (the test services) and the built app;
exits 77 (skipped) without them."""
import sys

import lan_apps


def main():
    if lan_apps.skipped():
        return lan_apps.SKIP
    with lan_apps.shipped_page_apps() as apps:
        return run(apps)


def run(apps):
    reports = apps.reports
    ask, until, since = lan_apps.page_queries(apps)

    game = "TembrixUI.shell.current()"
    apps.launch("host", "Alpha")
    # The host picks Memory from Connect Four's lobby.
    ask("host", "(TembrixUI.shell.open('connect4'), TembrixUI.shell.current().setMode('lan'), "
                "document.querySelector('.game-connect4 .lobby-pick [data-value=\"memory\"]').click(), "
                "TembrixUI.lan.cmd('host'))")
    hosting = reports.event("host", lambda e: e["ev"] in ("hosting", "error"), "hosting")
    assert hosting["ev"] == "hosting", hosting
    name = hosting["name"]
    assert ask("host", "document.querySelector('.game-memory .lobby') && "
                       "!document.querySelector('.game-memory .lobby').hidden")

    apps.launch("guest", "Bravo")
    ask("guest", "(TembrixUI.shell.open('connect4'), TembrixUI.shell.current().setMode('lan'), true)")
    reports.event("guest", lambda e: e["ev"] == "peers" and name in e["list"], "the host listed")

    def join():
        # A listing from before the host advertised again may be stale ("Peer not found"): the
        # guest then joins on the next listing.
        for attempt in range(3):
            start = len(reports.seen)
            ask("guest", f"TembrixUI.lan.cmd('join', {name!r})")
            got = since("guest", "event", start, lambda e: e == {"ev": "connected", "role": "guest"}
                        or e["ev"] == "error", "connected")
            if got["ev"] == "connected":
                since("host", "event", start, lambda e: e == {"ev": "connected", "role": "host"}, "connected")
                return
            since("guest", "event", start, lambda e: e["ev"] == "peers" and name in e["list"], "listed again")
        raise AssertionError("the guest could not join")

    start = len(reports.seen)
    join()
    # The guest follows into Memory and takes the host's deal.
    since("guest", "event", start, lambda e: e["ev"] == "msg" and e["data"].get("t") == "game", "the host's deal")
    deck = f"JSON.stringify({game}.state().cards.map((c) => c.sym))"
    until("guest", f"TembrixUI.store.get().prefs.game === 'memory' && {game}.state().seed === "
                   f"{ask('host', f'{game}.state().seed')}", "the guest in Memory with the host's deal")
    assert ask("guest", deck) == ask("host", deck)
    # The host turns first: a pair, then a miss; the guest then has the turn.
    pairs = ask("host", f"(() => {{ const at = {{}}; {game}.state().cards.forEach((c, i) => (at[c.sym] = at[c.sym] || [])"
                        f".push(i)); return Object.values(at); }})()")
    for i in (pairs[0][0], pairs[0][1], pairs[1][0], pairs[2][0]):
        ask("host", f"({game}.flip({i}), true)")
    until("guest", f"{game}.state().flips.length === 4 && {game}.state().turn === 1", "the host's flips")
    ask("guest", f"({game}.flip({pairs[1][0]}), {game}.flip({pairs[1][1]}), true)")
    scores = until("host", f"{game}.state().flips.length === 6 && JSON.stringify({game}.state().scores)", "the guest's pair")
    assert scores == "[1,1]", scores
    assert ask("guest", f"JSON.stringify({game}.state().scores)") == scores
    assert ask("guest", f"{game}.state().turn") == 1, "a pair plays again"
    # A flip out of turn does nothing.
    ask("host", f"({game}.flip({pairs[3][0]}), true)")
    assert ask("host", f"{game}.state().flips.length") == 6

    # The guest leaves; the host, back in its lobby, picks Reversi and hosts again.
    start = len(reports.seen)
    ask("guest", f"({game}.lanLobby.leave(), TembrixUI.lan.cmd('browse'), true)")
    since("host", "event", start, lambda e: e == {"ev": "closed"}, "closed")
    ask("host", "(document.querySelector('.game-memory .lobby-pick [data-value=\"reversi\"]').click(), true)")
    until("host", "TembrixUI.store.get().prefs.game === 'reversi' && TembrixUI.lan.state().phase === 'hosting'",
          "hosting from Reversi")
    reports.wait(lambda seen: next((b for (r, k, b) in seen[start:] if r == "guest" and k == "event"
                                    and b["ev"] == "peers" and name in b["list"]), None), 30, "listed again")
    join()
    until("guest", f"TembrixUI.store.get().prefs.game === 'reversi' && {game}.state().moves === 0", "the guest in Reversi")
    ask("host", f"({game}.place(19), true)")  # d3, black (the host) first
    board = until("guest", f"{game}.state().moves === 1 && JSON.stringify({game}.state().board)", "the host's move")
    assert board == ask("host", f"JSON.stringify({game}.state().board)")
    ask("guest", f"({game}.place(18), true)")  # c3, white
    until("host", f"{game}.state().moves === 2", "the guest's move")
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
