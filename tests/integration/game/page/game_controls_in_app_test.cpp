// 2048, Snake and Minesweeper on the shipped page inside the real app: keys
// reach the control that has the focus, a paused Snake takes the turn that
// resumes it, an unfinished 2048 comes back after a reload, and the
// Minesweeper grid is a grid of rows of named cells that fits the play area.
#include "tests/integration/app/shell_fixture.h"

namespace tembrix::test {
namespace {

class ShippedGames : public ShellFixture {
 protected:
  void SetUp() override {
    startShell(std::nullopt, "../../resources");
    ASSERT_TRUE(waitForPage(webView(), "window.TembrixUI && TembrixUI.shell.current()"));
    // The test session keeps the page's localStorage from one test to the next: start afresh.
    page("(localStorage.clear(), true)");
    reload();
    delegate->statusClicked(Rect{640, 30, 0, 0}, 0);  // shown, so that the page has its size
    ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
    ASSERT_TRUE(waitForPage(webView(), "document.getElementById('stage').clientWidth > 300"));
    page("(window.press = (target, key) => { const e = new KeyboardEvent('keydown', "
         "{ key, bubbles: true, cancelable: true }); target.dispatchEvent(e); return e.defaultPrevented; }, true)");
  }
  void reload() {
    page("(window.__before = true, location.reload(), true)");
    ASSERT_TRUE(waitForPage(webView(), "!window.__before && window.TembrixUI && TembrixUI.shell.current()"));
    page("(window.press = (target, key) => { const e = new KeyboardEvent('keydown', "
         "{ key, bubbles: true, cancelable: true }); target.dispatchEvent(e); return e.defaultPrevented; }, true)");
  }
  TrayHost host;
};

// A key the page takes is a key it prevents: the browser then gives it to no
// control. A focused button must get Enter and Space, and the game must not act.
TEST_F(ShippedGames, AFocusedButtonKeepsEnterAndSpaceAndTheBoardTakesThemOtherwise) {
  const std::string newGame = "document.querySelector('.gamebar .btn')";
  const std::string pauseButton = "document.querySelector('.gamebar [aria-label=\"' + TembrixUI.t('pause') + '\"]')";
  const struct {
    const char* game;
    std::string target;  // what has the focus
    const char* key;
    bool taken;
    const char* played;  // an expression that changes when the game acts on the key
  } cases[] = {
      {"snake", pauseButton, " ", false, "!document.querySelector('.snake-hint').hidden"},
      {"snake", newGame, " ", false, "!document.querySelector('.snake-hint').hidden"},
      {"snake", newGame, "Enter", false, "!document.querySelector('.snake-hint').hidden"},
      {"snake", "document.querySelector('.snake-canvas')", " ", true, "!document.querySelector('.snake-hint').hidden"},
      {"mines", "document.querySelector('.seg button[data-value=\"intermediate\"]')", "Enter", false,
       "TembrixUI.shell.current().state().opened"},
      {"mines", "document.querySelector('.seg button[data-value=\"beginner\"]')", " ", false,
       "TembrixUI.shell.current().state().opened"},
      {"mines", newGame, " ", false, "TembrixUI.shell.current().state().opened"},
      {"mines", "document.body", " ", true, "TembrixUI.shell.current().state().opened"},
      {"2048", newGame, "ArrowLeft", false, "JSON.stringify(TembrixUI.shell.current().state().board)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + ", '" + c.key + "' on " + c.target);
    page(std::string("(TembrixUI.shell.open('") + c.game + "'), TembrixUI.shell.current().newGame(), true)");
    page("(document.activeElement && document.activeElement.blur(), " + c.target + ".focus(), true)");
    const auto before = page(c.played);
    EXPECT_EQ(page("press(document.activeElement, '" + std::string(c.key) + "')"), c.taken);
    if (c.taken) {
      EXPECT_NE(page(c.played), before);
    } else {
      EXPECT_EQ(page(c.played), before);
    }
  }
}

TEST_F(ShippedGames, TheEndPanelIsALabelledDialogThatTakesTheFocusAndLeavesSpaceToItsButtons) {
  page("(TembrixUI.shell.open('mines'), TembrixUI.shell.current().newGame(), press(document.body, ' '), true)");
  // the first cell opened lays the mines: step on one
  page("(() => { const s = TembrixUI.shell.current().state(); const i = s.cells.findIndex((c) => c.mine);"
       " document.querySelector('.mc[data-i=\"' + i + '\"]').click(); return true; })()");
  ASSERT_TRUE(waitForPage(webView(), "document.querySelector('.game-mines [role=dialog]') !== null"));
  ASSERT_TRUE(waitForPage(webView(), "document.activeElement.closest('[role=dialog]') !== null"));
  EXPECT_EQ(page("document.getElementById(document.querySelector('.game-mines [role=dialog]')"
                 ".getAttribute('aria-labelledby')).textContent"),
            page("TembrixUI.t('gameOver')"));
  EXPECT_EQ(page("document.activeElement.textContent"), page("TembrixUI.t('playAgain')"));
  EXPECT_EQ(page("press(document.activeElement, ' ')"), false);
  EXPECT_EQ(page("press(document.activeElement, 'Enter')"), false);
}

TEST_F(ShippedGames, AnArrowWhilePausedResumesSnakeAndTakesThatTurn) {
  page("(TembrixUI.shell.open('snake'), true)");
  for (const char* pauseKey : {"p", "Escape"}) {
    SCOPED_TRACE(pauseKey);
    page("(TembrixUI.shell.current().newGame(), document.activeElement.blur(), true)");
    page(std::string("(press(document.body, 'ArrowUp'), press(document.body, '") + pauseKey + "'), true)");
    ASSERT_EQ(page("TembrixUI.shell.current().state().paused"), true);
    EXPECT_EQ(page("document.querySelector('.game-snake .veil.paused') !== null"), true);
    page("(press(document.body, 'ArrowLeft'), true)");
    EXPECT_EQ(page("TembrixUI.shell.current().state().paused"), false);
    EXPECT_EQ(page("document.querySelector('.game-snake .veil') === null"), true);
    const auto s = page("(() => { const s = TembrixUI.shell.current().state(); return [s.dir, s.queue]; })()");
    EXPECT_TRUE(s[1].empty() ? s[0] == "left" : s[1].back() == "left") << s;
  }
}

TEST_F(ShippedGames, AnUnfinishedGameOf2048ComesBackAfterAReloadAndIsForgottenAtANewGame) {
  page("(TembrixUI.shell.open('2048'), TembrixUI.shell.current().newGame(), document.activeElement.blur(), true)");
  // some direction moves a new board
  page("['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'].some((k) => (press(document.body, k),"
       " TembrixUI.shell.current().state().moves > 0))");
  const auto played = page("(() => { const s = TembrixUI.shell.current().state(); return [s.board, s.score, s.moves]; })()");
  ASSERT_EQ(played[2], 1);
  // the app holds it too, for a restart or a reload after the web process died
  ASSERT_TRUE(runUntil([&] {
    const auto record = storedOnDisk("tembrix-best");
    return record && record->find("\"saved\"") != std::string::npos;
  }));
  EXPECT_EQ(nlohmann::json::parse(*storedOnDisk("tembrix-best"))["saved"]["2048"]["board"], played[0]);

  reload();
  page("(TembrixUI.shell.open('2048'), true)");
  EXPECT_EQ(page("(() => { const s = TembrixUI.shell.current().state(); return [s.board, s.score, s.moves]; })()"), played);
  EXPECT_EQ(page("document.querySelectorAll('.game-2048 .tile').length"),
            page("TembrixUI.shell.current().state().board.filter((v) => v).length"));

  page("(document.querySelector('.gamebar .btn').click(), true)");
  EXPECT_EQ(page("TembrixUI.shell.current().state().moves"), 0);
  EXPECT_TRUE(runUntil([&] {
    const auto record = storedOnDisk("tembrix-best");
    return record && record->find("\"saved\"") == std::string::npos;
  }));
}

TEST_F(ShippedGames, MinesweeperIsAGridOfRowsOfNamedCellsInsideThePlayAreaAtEveryLevelThatFits) {
  page("(TembrixUI.shell.open('mines'), true)");
  // The popup has no room for Expert: it stays in the row, unavailable, and says why.
  EXPECT_EQ(page("document.querySelector('.seg button[data-value=\"expert\"]').getAttribute('aria-disabled')"), "true");
  EXPECT_EQ(page("document.querySelector('.seg button[data-value=\"expert\"]').title"),
            page("TembrixUI.t('mines.expertNeedsRoom')"));
  const struct {
    const char* level;
    int columns, rows;
  } levels[] = {{"intermediate", 16, 16}, {"beginner", 9, 9}};
  for (const auto& l : levels) {
    SCOPED_TRACE(l.level);
    page(std::string("(document.querySelector('.seg button[data-value=\"") + l.level + "\"]').click(), true)");
    EXPECT_EQ(page("[...document.querySelectorAll('.mgrid[role=grid] > [role=row]')].map((r) => "
                   "r.querySelectorAll(':scope > [role=gridcell]').length)"),
              nlohmann::json(std::vector<int>(l.rows, l.columns)));
    EXPECT_EQ(page("(() => { const g = document.querySelector('.mgrid').getBoundingClientRect(),"
                   " s = document.getElementById('stage').getBoundingClientRect();"
                   " return g.left >= s.left && g.right <= s.right && g.top >= s.top && g.bottom <= s.bottom; })()"),
              true);
    EXPECT_EQ(page("document.querySelector('.mgrid [role=row]:nth-child(2) [role=gridcell]:nth-child(3)')"
                   ".getAttribute('aria-label')"),
              page("TembrixUI.t('mines.cell', TembrixUI.t('mines.hidden'), 2, 3)"));
  }
  // Opened, a cell says what it shows; one cell of the grid is in the tab order, the one with the focus.
  page("(document.activeElement.blur(), press(document.body, ' '), true)");
  EXPECT_EQ(page("document.activeElement.getAttribute('role')"), "gridcell");
  EXPECT_EQ(page("document.activeElement.getAttribute('aria-label')"),
            page("TembrixUI.t('mines.cell', TembrixUI.t('mines.empty'), 5, 5)"));
  EXPECT_EQ(page("document.querySelectorAll('.mgrid [tabindex=\"0\"]').length"), 1);

  // The level picked is kept: intermediate after a reload, and the menu shows each level's best.
  page("(document.querySelector('.seg button[data-value=\"intermediate\"]').click(), true)");
  reload();
  page("(TembrixUI.shell.open('mines'), true)");
  EXPECT_EQ(page("TembrixUI.shell.current().state().w"), 16);
  page("(TembrixUI.store.submit('mines-intermediate', 95), TembrixUI.shell.openMenu(), true)");
  EXPECT_EQ(page("[...document.querySelectorAll('.game-item[data-id=mines] .best .line')].map((l) => l.textContent)"),
            page("[TembrixUI.t('level.beginner') + ' \u2013', TembrixUI.t('level.intermediate') + ' 95 s', "
                 "TembrixUI.t('level.expert') + ' \u2013']"));
  page("(TembrixUI.shell.closeMenu(), true)");
}

}  // namespace
}  // namespace tembrix::test
