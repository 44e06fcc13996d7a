// Connect Four: pure game logic (no DOM): board, wins, a computer player and the LAN messages.
// Board: 42 cells, row 0 at the top, index = row * 7 + col; 0 empty, 1 red, 2 yellow.
(function (root) {
  'use strict';
  var G = root.TembrixGames = root.TembrixGames || {};
  var ROWS = 6, COLS = 7;
  var LINES = buildLines();

  function buildLines() {
    var out = [], d = [[0, 1], [1, 0], [1, 1], [1, -1]];
    for (var r = 0; r < ROWS; r++) for (var c = 0; c < COLS; c++) d.forEach(function (v) {
      var er = r + 3 * v[0], ec = c + 3 * v[1];
      if (er < 0 || er >= ROWS || ec < 0 || ec >= COLS) return;
      out.push([0, 1, 2, 3].map(function (k) { return (r + k * v[0]) * COLS + c + k * v[1]; }));
    });
    return out;
  }

  function create(first) {
    var b = [];
    for (var i = 0; i < ROWS * COLS; i++) b.push(0);
    return { board: b, turn: first === 2 ? 2 : 1, winner: 0, line: [], draw: false, moves: 0, last: -1 };
  }

  function dropRow(board, col) {
    if (!(col >= 0 && col < COLS) || Math.floor(col) !== col) return -1;
    for (var r = ROWS - 1; r >= 0; r--) if (!board[r * COLS + col]) return r;
    return -1;
  }

  function legal(s, col) { return !s.winner && !s.draw && dropRow(s.board, col) >= 0; }

  function winLine(board) {
    for (var i = 0; i < LINES.length; i++) {
      var l = LINES[i], p = board[l[0]];
      if (p && board[l[1]] === p && board[l[2]] === p && board[l[3]] === p) return l;
    }
    return null;
  }

  // Play the current player's piece in col. Returns the cell index, or -1 if not legal.
  function drop(s, col) {
    if (!legal(s, col)) return -1;
    var idx = dropRow(s.board, col) * COLS + col;
    s.board[idx] = s.turn;
    s.moves++;
    s.last = idx;
    var l = winLine(s.board);
    if (l) {
      s.winner = s.turn;
      // every cell of every winning line through this move
      var all = {};
      LINES.forEach(function (ln) {
        if (ln.indexOf(idx) >= 0 && ln.every(function (k) { return s.board[k] === s.turn; })) ln.forEach(function (k) { all[k] = true; });
      });
      s.line = Object.keys(all).map(Number).sort(function (a, b) { return a - b; });
    } else if (s.moves === ROWS * COLS) s.draw = true;
    else s.turn = 3 - s.turn;
    return idx;
  }

  // ---- computer player: negamax with alpha-beta over a window score ----
  var ORDER = [3, 2, 4, 1, 5, 0, 6];
  var WIN = 100000;
  var LINES_AT = [];
  for (var li = 0; li < ROWS * COLS; li++) LINES_AT.push([]);
  LINES.forEach(function (l) { l.forEach(function (k) { LINES_AT[k].push(l); }); });

  function evaluate(board, me) {
    var you = 3 - me, score = 0;
    for (var c = 0; c < ROWS; c++) if (board[c * COLS + 3] === me) score += 3;
    for (var i = 0; i < LINES.length; i++) {
      var l = LINES[i], m = 0, y = 0;
      for (var k = 0; k < 4; k++) { var v = board[l[k]]; if (v === me) m++; else if (v === you) y++; }
      if (m && !y) score += m === 3 ? 5 : m === 2 ? 2 : 0;
      else if (y && !m) score -= y === 3 ? 6 : y === 2 ? 2 : 0;
    }
    return score;
  }

  // Does the piece at idx complete four in a row? Only the lines through it are looked at.
  function winsAt(board, idx) {
    var p = board[idx], ls = LINES_AT[idx];
    for (var i = 0; i < ls.length; i++) {
      var l = ls[i];
      if (board[l[0]] === p && board[l[1]] === p && board[l[2]] === p && board[l[3]] === p) return true;
    }
    return false;
  }

  // Columns where `who` would complete four with its next piece.
  function winningCols(board, who) {
    var out = [];
    for (var col = 0; col < COLS; col++) {
      var r = dropRow(board, col);
      if (r < 0) continue;
      var idx = r * COLS + col;
      board[idx] = who;
      if (winsAt(board, idx)) out.push(col);
      board[idx] = 0;
    }
    return out;
  }

  // A search that runs out of time throws this; the move of the last finished depth stands.
  var TIMEOUT = {};

  function Search(board, deadline, now) {
    this.board = board; this.deadline = deadline; this.now = now; this.nodes = 0;
  }

  Search.prototype.negamax = function (me, depth, alpha, beta, filled) {
    if ((++this.nodes & 255) === 0 && this.deadline !== Infinity && this.now() >= this.deadline) throw TIMEOUT;
    if (filled === ROWS * COLS) return 0;
    if (depth === 0) return evaluate(this.board, me);
    var board = this.board, best = -Infinity;
    for (var i = 0; i < ORDER.length; i++) {
      var col = ORDER[i], r = dropRow(board, col);
      if (r < 0) continue;
      var idx = r * COLS + col;
      board[idx] = me;
      var v = winsAt(board, idx) ? WIN + depth : -this.negamax(3 - me, depth - 1, -beta, -alpha, filled + 1);
      board[idx] = 0;
      if (v > best) best = v;
      if (best > alpha) alpha = best;
      if (alpha >= beta) break;
    }
    return best;
  };

  // Scores of each candidate column at one depth (a full window, so that ties are true ties).
  Search.prototype.root = function (me, cols, depth, filled) {
    var board = this.board, out = [];
    for (var i = 0; i < cols.length; i++) {
      var col = cols[i], idx = dropRow(board, col) * COLS + col;
      board[idx] = me;
      try {
        out.push(winsAt(board, idx) ? WIN + depth : -this.negamax(3 - me, depth - 1, -Infinity, Infinity, filled + 1));
      } finally { board[idx] = 0; }
    }
    return out;
  };

  function bestOf(cols, scores, rng) {
    var top = -Infinity, pick = [];
    for (var i = 0; i < cols.length; i++) {
      if (scores[i] > top) { top = scores[i]; pick = [cols[i]]; } else if (scores[i] === top) pick.push(cols[i]);
    }
    return pick.length ? pick[Math.floor(rng() * pick.length)] : -1;
  }

  // Choose a column for the player to move with a fixed-depth search. depth 1..8; rng breaks ties.
  function aiMove(s, depth, rng) {
    rng = rng || Math.random;
    var cols = ORDER.filter(function (c) { return dropRow(s.board, c) >= 0; });
    if (!cols.length || s.winner || s.draw) return -1;
    var search = new Search(s.board.slice(), Infinity, null);
    return bestOf(cols, search.root(s.turn, cols, depth || 5, s.moves), rng);
  }

  // The strongest player: a win in one is taken and the opponent's win in one is blocked before any
  // search; moves that hand the opponent a win on top are left out while others remain; then
  // iterative deepening alpha-beta until the time budget (ms) runs out. Returns { col, depth }:
  // depth is the deepest search that finished (0 when no search was needed).
  function bestMove(s, budgetMs, opts) {
    opts = opts || {};
    var rng = opts.rng || Math.random, now = opts.now || Date.now, maxDepth = opts.maxDepth || ROWS * COLS;
    var board = s.board.slice(), me = s.turn, you = 3 - me;
    var cols = ORDER.filter(function (c) { return dropRow(board, c) >= 0; });
    if (!cols.length || s.winner || s.draw) return { col: -1, depth: 0 };
    var wins = winningCols(board, me);
    if (wins.length) return { col: wins[0], depth: 0 };
    var threats = winningCols(board, you);
    if (threats.length) return { col: threats[0], depth: 0 };
    var safe = cols.filter(function (col) {
      var idx = dropRow(board, col) * COLS + col;
      board[idx] = me;
      var ok = winningCols(board, you).length === 0;
      board[idx] = 0;
      return ok;
    });
    if (safe.length) cols = safe;
    if (cols.length === 1) return { col: cols[0], depth: 0 };
    var search = new Search(board, now() + (budgetMs > 0 ? budgetMs : 150), now);
    var choice = cols[0], reached = 0, left = ROWS * COLS - s.moves;
    for (var depth = 1; depth <= Math.min(maxDepth, left); depth++) {
      var scores;
      try { scores = search.root(me, cols, depth, s.moves); } catch (e) { if (e === TIMEOUT) break; throw e; }
      choice = bestOf(cols, scores, rng);
      reached = depth;
      // the best first next time: alpha-beta cuts more after it
      cols = [choice].concat(cols.filter(function (c) { return c !== choice; }));
      var top = Math.max.apply(null, scores);
      if (top >= WIN || top <= -WIN) break; // the outcome is known
    }
    return { col: choice, depth: reached };
  }

  // The three levels against the computer.
  var LEVELS = ['easy', 'medium', 'hard'];
  function levelMove(s, level, rng, now) {
    rng = rng || Math.random;
    if (level === 'easy') {
      var cols = ORDER.filter(function (c) { return dropRow(s.board, c) >= 0; });
      return rng() < 0.4 ? cols[Math.floor(rng() * cols.length)] : aiMove(s, 2, rng);
    }
    if (level === 'medium') return aiMove(s, 4, rng);
    return bestMove(s, 150, { rng: rng, now: now }).col;
  }

  // ---- LAN frames (the "data" of "send"; always objects). The hello, "busy" and "bye" every game
  // shares are core/lan-session.js's; these are Connect Four's own. ----
  var TOKEN_RE = /^[0-9a-f]{8,64}$/;

  // The host's answer to its guest's hello: the game to play, fresh or as it was before a drop, and
  // the token that names it. score: wins of [red (host), yellow (guest)].
  function netGame(token, s, round, score) {
    return {
      t: 'game', token: String(token), board: s.board.slice(), turn: s.turn, last: s.last, round: round | 0,
      score: [score[0] | 0, score[1] | 0]
    };
  }

  // A board as a game message gives it, checked: 42 cells of 0, 1 or 2 with the pieces of both
  // colours taking turns (red never more than one ahead, yellow never ahead unless yellow began);
  // the state it is in, wins included. null when it cannot be a game.
  function stateFrom(board, turn, last) {
    if (!Array.isArray(board) || board.length !== ROWS * COLS || (turn !== 1 && turn !== 2)) return null;
    var s = create(turn), counts = [0, 0, 0];
    for (var i = 0; i < board.length; i++) {
      var v = board[i];
      if (v !== 0 && v !== 1 && v !== 2) return null;
      // nothing floats: a piece stands on the bottom row or on another piece
      if (v && i + COLS < board.length && !board[i + COLS]) return null;
      s.board[i] = v;
      counts[v]++;
    }
    if (Math.abs(counts[1] - counts[2]) > 1) return null;
    s.moves = counts[1] + counts[2];
    if (typeof last === 'number' && last >= 0 && last < s.board.length && s.board[last]) s.last = last;
    var l = winLine(s.board);
    if (l) {
      s.winner = s.board[l[0]];
      s.turn = s.winner;
      s.line = l.slice();
    } else if (s.moves === ROWS * COLS) s.draw = true;
    return s;
  }
  function netStart(first, round) { return { t: 'start', first: first === 2 ? 2 : 1, round: round | 0 }; }
  function netMove(col, n) { return { t: 'move', col: col, n: n }; }
  function netAgain() { return { t: 'again' }; }

  // Validate a received Connect Four frame; returns a clean copy, or null for any other frame.
  function netRead(d) {
    if (!d || typeof d !== 'object' || Array.isArray(d)) return null;
    switch (d.t) {
      case 'game': {
        var s = stateFrom(d.board, d.turn, d.last);
        if (!s || typeof d.token !== 'string' || !TOKEN_RE.test(d.token)) return null;
        var score = Array.isArray(d.score) ? d.score : [];
        return {
          t: 'game', token: d.token, state: s, round: typeof d.round === 'number' && d.round >= 1 ? d.round | 0 : 1,
          score: [0, 1].map(function (k) { return typeof score[k] === 'number' && score[k] >= 0 ? score[k] | 0 : 0; })
        };
      }
      case 'start': return { t: 'start', first: d.first === 2 ? 2 : 1, round: typeof d.round === 'number' ? d.round | 0 : 0 };
      case 'move':
        if (typeof d.col !== 'number' || d.col < 0 || d.col >= COLS || Math.floor(d.col) !== d.col) return null;
        return { t: 'move', col: d.col, n: typeof d.n === 'number' ? d.n : -1 };
      case 'again': return { t: 'again' };
      default: return null;
    }
  }

  G.connect4 = {
    ROWS: ROWS, COLS: COLS, LINES: LINES, create: create, drop: drop, legal: legal, dropRow: dropRow,
    winLine: winLine, aiMove: aiMove, evaluate: evaluate, winningCols: winningCols, bestMove: bestMove,
    LEVELS: LEVELS, levelMove: levelMove,
    net: {
      start: netStart, move: netMove, again: netAgain, game: netGame, read: netRead, stateFrom: stateFrom
    }
  };
})(typeof window !== 'undefined' ? window : globalThis);
