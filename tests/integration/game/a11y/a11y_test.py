#!/usr/bin/python3
"""What a screen reader reads of the games: the built app runs in the test session
with its accessibility bridge on, and this test reads WebKit's accessibility tree
through AT-SPI (the way Orca does): the names and roles of each game's controls,
how they change as the game is played through AT-SPI actions and keys typed
through the accessibility registry, the stats above the board, the polite live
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
import tempfile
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


KEYSYMS = {"Left": 0xff51, "Up": 0xff52, "Right": 0xff53, "Down": 0xff54, "f": 0x66}


def key(name):
    """A key typed as the keyboard would (through the accessibility registry's synthesizer)."""
    assert Atspi.generate_keyboard_event(KEYSYMS[name], None, Atspi.KeySynthType.SYM), name


def focus(node):
    assert Atspi.Component.grab_focus(node), f"{name(node)!r} takes no focus"


class App:
    """The built Tembrix in its window (no tray in the test session), with its bridge on."""

    def __init__(self, language):
        env = dict(os.environ)
        env.pop("NO_AT_BRIDGE", None)
        env["LANGUAGE"] = language  # the first preferred language: the app's and the page's
        # A home of its own: the games remember their levels and sizes, and
        # other tests of the session play them too.
        self.home = tempfile.mkdtemp(prefix="tembrix-a11y-")
        env["HOME"] = self.home
        for name_, folder in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                              ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state")):
            env[name_] = os.path.join(self.home, folder)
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
                    if not self.owns(app.get_process_id()):
                        continue
                except gi.repository.GLib.Error:
                    continue
                for node in walk(fresh(app)):
                    if role(node) == Atspi.Role.DOCUMENT_WEB and self.has_game(node):
                        return node
            return None
        self.root = wait_for(find, timeout=30)
        return self.root

    def owns(self, pid):
        """Whether pid is this app or one of its processes (the page's tree is the web process's own).
        Other tests may run a Tembrix of their own in the same session at the same time."""
        for _ in range(16):
            if pid == self.process.pid:
                return True
            try:
                with open(f"/proc/{pid}/stat") as stat:
                    pid = int(stat.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                return False
            if pid <= 1:
                return False
        return False

    @staticmethod
    def has_game(document):
        return any(role(n) == Atspi.Role.PUSH_BUTTON and name(n) for n in walk(document))

    def nodes(self):
        return list(walk(fresh(self.root)))

    def find(self, wanted_role, pattern, timeout=30.0):
        """The first node of this role whose name matches pattern (a regex), waiting for it."""
        regex = re.compile(pattern)
        return wait_for(lambda: next((n for n in self.nodes()
                                      if role(n) == wanted_role and regex.fullmatch(name(n))), None), timeout)

    def all(self, wanted_role, pattern):
        regex = re.compile(pattern)
        return [n for n in self.nodes() if role(n) == wanted_role and regex.fullmatch(name(n))]

    def stat(self, label):
        """The number a stat above the board shows, read from the group its label names."""
        group = self.find(Atspi.Role.PANEL, re.escape(label))
        assert group is not None, f"no stat named {label!r}"
        found = re.search(r"\d+", text(group))
        return int(found.group()) if found else None

    def live_region(self):
        """The game's polite live region node (the one in sight; toasts are left out)."""
        return next((n for n in self.nodes() if attributes(n).get("live") == "polite"
                     and attributes(n).get("id") != "toasts"), None)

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
        shutil.rmtree(self.home, ignore_errors=True)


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
        "score": "Score", "best": "Best", "mines": "Mines",
        "g2048": "2048", "board2048": "2048 board: arrow keys slide the tiles",
        "moved2048": r"Moved (left|right|up|down)(, plus \d+)?\. Score (\d+)\.",
        "minesweeper": "Minesweeper", "msGrid": "Minefield, 9 columns by 9 rows",
        "msHidden": r"hidden, row (\d), column (\d)", "msCell": r"(hidden|flagged|empty|\d), row (\d), column (\d)",
        "msEmpty": "empty, row 5, column 5", "msFlagged": "flagged, row {0}, column {1}",
        "snake": "Snake", "snakeField": "Snake field: arrow keys steer, P or Escape pauses", "newGame": "New game",
        "pause": "Pause", "resume": "Resume", "paused": "Paused", "playing": "Playing",
        "snakeOver": r"Game over \u2014 score (\d+)", "gameOver": "Game over",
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
        "score": "Skor", "best": "Rekor", "mines": "Mayın",
        "g2048": "2048", "board2048": "2048 tahtası: ok tuşları karoları kaydırır",
        "moved2048": r"(Sola|Sağa|Yukarı|Aşağı) kaydırıldı(, artı \d+)?\. Skor (\d+)\.",
        "minesweeper": "Mayın Tarlası", "msGrid": "Mayın tarlası, 9 sütun, 9 satır",
        "msHidden": r"kapalı, satır (\d), sütun (\d)", "msCell": r"(kapalı|bayraklı|boş|\d), satır (\d), sütun (\d)",
        "msEmpty": "boş, satır 5, sütun 5", "msFlagged": "bayraklı, satır {0}, sütun {1}",
        "snake": "Yılan", "snakeField": "Yılan alanı: ok tuşları yönlendirir, P ya da Esc duraklatır", "newGame": "Yeni oyun",
        "pause": "Duraklat", "resume": "Devam et", "paused": "Duraklatıldı", "playing": "Oyun sürüyor",
        "snakeOver": r"Oyun bitti \u2014 skor (\d+)", "gameOver": "Oyun bitti",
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


def play_2048(test, app, t, boards):
    """The board names its keys and holds its tiles, each read by its value (an unfinished game
    comes back from the last run); a slide is announced with the score, which the Score stat shows
    too."""
    board = boards[0]
    tiles = [text(n) for n in walk(board) if n is not board and text(n)]
    test.assertGreaterEqual(len(tiles), 2, tiles)
    test.assertTrue(all(v.isdigit() and int(v) >= 2 and int(v) & (int(v) - 1) == 0 for v in tiles), tiles)
    test.assertIsNotNone(app.stat(t["score"]))
    test.assertIsNotNone(app.stat(t["best"]))
    focus(board)
    said = None
    for direction in ("Left", "Right", "Up", "Down"):  # some slide moves nothing; one of these does
        key(direction)
        said = wait_for(lambda: re.fullmatch(t["moved2048"], app.live_text()), timeout=3)
        if said:
            break
    test.assertTrue(said, f"a slide is announced: {app.live_text()!r}")
    test.assertEqual(app.stat(t["score"]), int(said.group(3)))


def play_mines(test, app, t, cells):
    """Cells sit in rows of the grid, each named by its state and place; opening the middle one
    renames the cells it opens, and F flags the cell the arrows reach."""
    grid = app.find(Atspi.Role.TABLE, re.escape(t["msGrid"]))
    test.assertIsNotNone(grid, "the grid is named by its size")
    rows = [n for n in walk(grid) if role(n) == Atspi.Role.TABLE_ROW]
    test.assertEqual(len(rows), 9)
    for r, row in enumerate(rows, 1):
        places = [re.fullmatch(t["msHidden"], name(c)) for c in walk(row) if role(c) == Atspi.Role.TABLE_CELL]
        test.assertEqual([(int(m.group(1)), int(m.group(2))) for m in places if m], [(r, c) for c in range(1, 10)])
    test.assertEqual(app.stat(t["mines"]), 10)
    press(cells[4 * 9 + 4])  # row 5, column 5: the first cell opened never holds a mine, nor do its neighbours
    test.assertTrue(app.find(Atspi.Role.TABLE_CELL, re.escape(t["msEmpty"])), "the opened cell is named empty")
    names = [name(c) for c in app.all(Atspi.Role.TABLE_CELL, t["msCell"])]
    test.assertEqual(len(names), 81, "every cell keeps a name with its state and place")
    hidden = [re.fullmatch(t["msHidden"], n) for n in names]
    target = next(m for m in hidden if m)
    row, column = int(target.group(1)), int(target.group(2))
    focus(cells[4 * 9 + 4])
    for _ in range(abs(row - 5)):
        key("Down" if row > 5 else "Up")
    for _ in range(abs(column - 5)):
        key("Right" if column > 5 else "Left")
    key("f")
    test.assertTrue(app.find(Atspi.Role.TABLE_CELL, re.escape(t["msFlagged"].format(row, column))),
                    f"row {row}, column {column} is named flagged")
    test.assertEqual(app.stat(t["mines"]), 9)


def play_snake(test, app, t, fields):
    """Pause and New game are buttons; Pause is a toggle, pressed while paused; pausing, resuming
    and the end are announced, the end with the score the Score stat shows."""
    pause = app.find(Atspi.Role.TOGGLE_BUTTON, re.escape(t["pause"]))
    test.assertIsNotNone(pause, "Pause is a toggle button")
    test.assertFalse(has_state(pause, Atspi.StateType.PRESSED))
    test.assertIsNotNone(app.find(Atspi.Role.PUSH_BUTTON, re.escape(t["newGame"])))
    test.assertEqual(app.stat(t["score"]), 0)
    live = app.live_region()
    test.assertIsNotNone(live, "the field's live region is in the tree")
    # The snake runs in real time: on a busy machine it can reach the wall
    # before the pause or the "Playing" line is read, and then a new game
    # tries again.
    for attempt in range(3):
        if attempt:
            press(app.find(Atspi.Role.PUSH_BUTTON, re.escape(t["newGame"])))
        focus(fields[0])
        key("Up")  # starts the run, eight rows below the top wall
        press(pause)
        if not wait_for(lambda: text(fresh(live)) == t["paused"] or
                        re.fullmatch(t["snakeOver"], text(fresh(live)) or "")):
            continue
        if text(live) != t["paused"]:
            continue
        test.assertTrue(wait_for(lambda: has_state(fresh(pause), Atspi.StateType.PRESSED)), "Pause shows pressed")
        press(app.find(Atspi.Role.PUSH_BUTTON, re.escape(t["resume"])))
        key("Right")  # ten columns more to run before the wall
        if wait_for(lambda: text(fresh(live)) == t["playing"], step=0.02):
            break
    else:
        test.fail(f"pausing and resuming were announced: {text(live)!r}")
    test.assertFalse(has_state(fresh(pause), Atspi.StateType.PRESSED))
    over = wait_for(lambda: re.fullmatch(t["snakeOver"], app.live_text()), timeout=20)
    test.assertTrue(over, f"the end is announced: {app.live_text()!r}")
    test.assertEqual(app.stat(t["score"]), int(over.group(1)))
    dialog = app.find(Atspi.Role.DIALOG, re.escape(t["gameOver"]))
    test.assertIsNotNone(dialog, "the end panel is a dialog named by its title")


# game -> (menu name key, role of its controls, name pattern key, how many, play)
GAMES = {
    "memory": ("memory", Atspi.Role.PUSH_BUTTON, "faceDown", 20, play_memory),
    "connect4": ("connect4", Atspi.Role.PUSH_BUTTON, "column", 7, play_connect4),
    "reversi": ("reversi", Atspi.Role.TABLE_CELL, "rvCell", 64, play_reversi),
    "2048": ("g2048", Atspi.Role.EMBEDDED, "board2048", 1, play_2048),
    "mines": ("minesweeper", Atspi.Role.TABLE_CELL, "msHidden", 81, play_mines),
    "snake": ("snake", Atspi.Role.EMBEDDED, "snakeField", 1, play_snake),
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
