#!/usr/bin/python3
"""What a screen reader reads of the games: the built app runs in the test session
with its accessibility bridge on, and this test reads WebKit's accessibility tree
through AT-SPI (the way Orca does): the names and roles of each game's controls,
how they change as the game is played through AT-SPI actions, the polite live
region, and the end panel as a labelled dialog holding the focus. In English and
in Turkish.

    a11y_test.py TEMBRIX_BINARY

Run inside scripts/test-session.sh. Exits 77 (skipped) without python3-gi's
Atspi or at-spi2-core. To cover another game, add a row to GAMES: its menu name,
the role and name of its controls as they start, and optionally a function that
plays it and checks what changes.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
except (ImportError, ValueError) as error:  # no python3-gi or no gir1.2-atspi-2.0
    print(f"skipped: {error}")
    sys.exit(77)

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
BINARY = None  # set from argv


def wait_for(check, timeout=15.0, step=0.1):
    """check() until it gives something true; returns it, or None when the time is up."""
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(step)


# ---------- reading the tree ----------

def fresh(node):
    Atspi.Accessible.clear_cache(node)
    return node


def walk(node, depth=0):
    """Every node under node (node first), depth first. Dead nodes are skipped."""
    if node is None or depth > 60:
        return
    yield node
    try:
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except gi.repository.GLib.Error:
            continue
        yield from walk(child, depth + 1)


def name(node):
    try:
        return node.get_name() or ""
    except gi.repository.GLib.Error:
        return ""


def role(node):
    try:
        return node.get_role()
    except gi.repository.GLib.Error:
        return None


def text(node):
    """The text a node holds, children included (as the Text interface gives it)."""
    try:
        iface = node.get_text_iface()
        if iface is not None:
            return Atspi.Text.get_text(iface, 0, Atspi.Text.get_character_count(iface)).replace("\ufffc", " ").strip()
    except gi.repository.GLib.Error:
        pass
    return " ".join(text(c) for c in walk(node) if c is not node and role(c) == Atspi.Role.STATIC).strip()


def attributes(node):
    try:
        return node.get_attributes() or {}
    except gi.repository.GLib.Error:
        return {}


def has_state(node, state):
    try:
        return node.get_state_set().contains(state)
    except gi.repository.GLib.Error:
        return False


def press(node):
    """The node's first action (press / click), as a screen reader's user would activate it."""
    iface = node.get_action_iface()
    assert iface is not None, f"{name(node)!r} has no action"
    Atspi.Action.do_action(iface, 0)


class App:
    """The built Tembrix in its window (no tray in the test session), with its bridge on."""

    def __init__(self, language):
        env = dict(os.environ)
        env.pop("NO_AT_BRIDGE", None)
        env["LANGUAGE"] = language  # the first preferred language: the app's and the page's
        self.language = language
        self.process = subprocess.Popen([BINARY], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.root = None

    def document(self):
        """The page's document in the app's accessibility tree."""
        def find():
            desktop = fresh(Atspi.get_desktop(0))
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is None:
                    continue
                try:
                    if app.get_process_id() != self.process.pid and "tembrix" not in name(app).lower():
                        continue
                except gi.repository.GLib.Error:
                    continue
                for node in walk(fresh(app)):
                    if role(node) == Atspi.Role.DOCUMENT_WEB and self.has_game(node):
                        return node
            return None
        self.root = wait_for(find, timeout=30)
        return self.root

    @staticmethod
    def has_game(document):
        return any(role(n) == Atspi.Role.PUSH_BUTTON and name(n) for n in walk(document))

    def nodes(self):
        return list(walk(fresh(self.root)))

    def find(self, wanted_role, pattern, timeout=10.0):
        """The first node of this role whose name matches pattern (a regex), waiting for it."""
        regex = re.compile(pattern)
        return wait_for(lambda: next((n for n in self.nodes()
                                      if role(n) == wanted_role and regex.fullmatch(name(n))), None), timeout)

    def all(self, wanted_role, pattern):
        regex = re.compile(pattern)
        return [n for n in self.nodes() if role(n) == wanted_role and regex.fullmatch(name(n))]

    def live_text(self):
        """The text of the game's polite live region (a game out of sight is out of the tree; toasts are left out)."""
        for node in self.nodes():
            attrs = attributes(node)
            if attrs.get("live") == "polite" and attrs.get("id") != "toasts" and text(node):
                return text(node)
        return ""

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# ---------- the games ----------

T = {
    "en": {
        "menu": "Game menu", "memory": "Memory", "connect4": "Connect Four",
        "faceDown": r"Face down, row (\d), column (\d)", "shown": r"(\w[\w ]*), row (\d), column (\d)",
        "matched": r"(\w[\w ]*), matched, row (\d), column (\d)", "match": r"Match: .*", "won": r"All pairs found in \d+ moves",
        "column": r"Column (\d), (\d) free", "column4": "Column 4, 5 free", "youPlayed": r"You played column 4\..*",
        "computerPlayed": r"Computer played column \d\. Your turn", "youWin": "You win!", "playAgain": "Play again",
        "reversi": "Reversi", "rvCell": r"(Empty, [a-h]\d(, you can play here)?|(Black|White), [a-h]\d)",
        "rvD3": "Black, d3", "rvYouPlayed": r"You played d3, turning 1\. Black 4 \u2013 White 1\..*",
        "rvComputerPlayed": r"Computer played [a-h]\d, turning \d+\. .*Your turn",
    },
    "tr": {
        "menu": "Oyun menüsü", "memory": "Hafıza", "connect4": "Dört Bağla",
        "faceDown": r"Kapalı, (\d)\. satır, (\d)\. sütun", "shown": r"(\w[\w ]*), (\d)\. satır, (\d)\. sütun",
        "matched": r"(\w[\w ]*), eşlendi, (\d)\. satır, (\d)\. sütun", "match": r"Eş bulundu: .*", "won": r"Bütün eşler \d+ hamlede bulundu",
        "column": r"(\d)\. sütun, (\d) boş", "column4": r"4\. sütun, 5 boş", "youPlayed": r"4\. sütuna oynadın\..*",
        "computerPlayed": r"Bilgisayar \d\. sütuna oynadı\. Sıra sende", "youWin": "Kazandın!", "playAgain": "Tekrar oyna",
        "reversi": "Reversi", "rvCell": r"(Boş, [a-h]\d(, buraya oynayabilirsin)?|(Siyah|Beyaz), [a-h]\d)",
        "rvD3": "Siyah, d3", "rvYouPlayed": r"Sen: d3, 1 taş çevrildi\. Siyah 4 \u2013 Beyaz 1\..*",
        "rvComputerPlayed": r"Bilgisayar: [a-h]\d, \d+ taş çevrildi\. .*Sıra sende",
    },
}


def play_memory(test, app, t, cards):
    """Plays the whole deck through AT-SPI actions, learning each symbol from its card's name."""
    shown, matched = re.compile(t["shown"]), re.compile(t["matched"])

    def card(i):  # the i-th card (names change, so find it by its place)
        return app.all(Atspi.Role.PUSH_BUTTON, "|".join([t["faceDown"], t["shown"], t["matched"]]))[i]

    def flip(i):
        press(card(i))
        return wait_for(lambda: shown.fullmatch(name(card(i))) or matched.fullmatch(name(card(i))), timeout=5)

    known, done = {}, set()  # symbol -> the cards seen showing it; the cards matched
    for i in range(len(cards)):
        if i in done:
            continue
        first = flip(i)
        test.assertTrue(first, f"card {i} names its symbol once shown: {name(card(i))!r}")
        symbol = first.group(1)
        others = [j for j in known.get(symbol, []) if j != i]
        seen_anywhere = {j for js in known.values() for j in js}
        mate = others[0] if others else next(j for j in range(len(cards))
                                             if j != i and j not in done and j not in seen_anywhere)
        second = flip(mate)
        test.assertTrue(second, f"card {mate} names its symbol once shown")
        if second.group(1) == symbol:
            done.update({i, mate})
            test.assertTrue(wait_for(lambda: matched.fullmatch(name(card(i)))), f"card {i} is named matched")
            said = t["match"] if len(done) < len(cards) else t["won"]
            test.assertTrue(wait_for(lambda: re.fullmatch(said, app.live_text())), app.live_text())
        else:
            known.setdefault(symbol, []).append(i)
            known.setdefault(second.group(1), []).append(mate)
    dialog = app.find(Atspi.Role.DIALOG, re.escape(t["youWin"]))
    test.assertIsNotNone(dialog, "the end panel is a dialog named by its title")
    focused = wait_for(lambda: next((n for n in walk(fresh(dialog)) if has_state(n, Atspi.StateType.FOCUSED)), None))
    test.assertIsNotNone(focused, "the end panel holds the focus")
    test.assertIn(t["playAgain"], name(focused))


def play_connect4(test, app, t, columns):
    press(columns[3])
    test.assertTrue(app.find(Atspi.Role.PUSH_BUTTON, t["column4"]), "column 4 names its one disc")
    test.assertTrue(wait_for(lambda: re.fullmatch(t["youPlayed"], app.live_text()) or
                             re.fullmatch(t["computerPlayed"], app.live_text())), app.live_text())
    test.assertTrue(wait_for(lambda: re.fullmatch(t["computerPlayed"], app.live_text())), app.live_text())


def play_reversi(test, app, t, cells):
    """Places on d3 (row 3, column 4), then hears the computer's answer."""
    press(cells[2 * 8 + 3])
    test.assertTrue(app.find(Atspi.Role.TABLE_CELL, t["rvD3"]), "d3 names its disc")
    test.assertTrue(wait_for(lambda: re.fullmatch(t["rvYouPlayed"], app.live_text()) or
                             re.fullmatch(t["rvComputerPlayed"], app.live_text())), app.live_text())
    test.assertTrue(wait_for(lambda: re.fullmatch(t["rvComputerPlayed"], app.live_text())), app.live_text())


# game -> (menu name key, role of its controls, name pattern key, how many, play)
GAMES = {
    "memory": ("memory", Atspi.Role.PUSH_BUTTON, "faceDown", 20, play_memory),
    "connect4": ("connect4", Atspi.Role.PUSH_BUTTON, "column", 7, play_connect4),
    "reversi": ("reversi", Atspi.Role.TABLE_CELL, "rvCell", 64, play_reversi),
}


class ScreenReaderView(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(BUS_LAUNCHER, os.X_OK):
            raise unittest.SkipTest("no at-spi2-core")
        # The accessibility bus of this test session (the session bus is the test's own).
        cls.bus = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ok = wait_for(lambda: subprocess.run(
            ["gdbus", "call", "--session", "-d", "org.a11y.Bus", "-o", "/org/a11y/bus", "-m", "org.a11y.Bus.GetAddress"],
            capture_output=True).returncode == 0, timeout=10)
        if not ok:
            raise RuntimeError("the accessibility bus did not start")
        Atspi.init()

    @classmethod
    def tearDownClass(cls):
        cls.bus.terminate()
        cls.bus.wait()

    def run_games(self, language):
        t = T[language]
        for game, (menu_key, control_role, pattern, count, play) in GAMES.items():
            with self.subTest(game=game, language=language):
                app = App(language)
                try:
                    self.assertIsNotNone(app.document(), "the page shows in the accessibility tree")
                    press(app.find(Atspi.Role.PUSH_BUTTON, re.escape(t["menu"])))
                    item = app.find(Atspi.Role.PUSH_BUTTON, re.escape(t[menu_key]) + r"\b.*")
                    self.assertIsNotNone(item, f"the menu offers {t[menu_key]}")
                    press(item)
                    controls = wait_for(lambda: len(app.all(control_role, t[pattern])) == count and app.all(control_role, t[pattern]))
                    self.assertTrue(controls, f"{count} controls named like {t[pattern]!r}; names seen: "
                                    + repr(sorted({name(n) for n in app.nodes() if name(n)})[:40]))
                    if play:
                        play(self, app, t, controls)
                finally:
                    app.stop()

    def test_english(self):
        self.run_games("en")

    def test_turkish(self):
        self.run_games("tr")


if __name__ == "__main__":
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        print(__doc__)
        sys.exit(2)
    BINARY = sys.argv.pop(1)
    if not shutil.which("gdbus"):
        print("skipped: no gdbus")
        sys.exit(77)
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
