// Reversi (Othello): pure game logic (no DOM). An 8 x 8 board of 0 (empty), 1 (black) and 2 (white);
// black moves first. A move must flank a line of the other colour, which turns; a player with no
// move passes; the game ends when neither can move, and the colour with more discs wins.
(function (root) {
  'use strict';
  var G = root.TembrixGames = root.TembrixGames || {};
  var N = 8, CELLS = N * N;
  var DIRS = [[-1, -1], [0, -1], [1, -1], [-1, 0], [1, 0], [-1, 1], [0, 1], [1, 1]];

  function create() {
    var board = [];
    for (var i = 0; i < CELLS; i++) board.push(0);
    board[27] = board[36] = 2;  // d4, e5
    board[28] = board[35] = 1;  // e4, d5
    return { board: board, turn: 1, last: -1, moves: 0, passed: 0, over: false };
  }

  // The discs a move of `who` at idx turns, in order along each line; [] when it turns none.
  function captures(board, idx, who) {
    if (board[idx] !== 0) return [];
    var other = 3 - who, out = [], x0 = idx % N, y0 = (idx - x0) / N;
    for (var d = 0; d < 8; d++) {
      var dx = DIRS[d][0], dy = DIRS[d][1], x = x0 + dx, y = y0 + dy, line = [];
      while (x >= 0 && x < N && y >= 0 && y < N && board[y * N + x] === other) { line.push(y * N + x); x += dx; y += dy; }
      if (line.length && x >= 0 && x < N && y >= 0 && y < N && board[y * N + x] === who) out = out.concat(line);
    }
    return out;
  }

  // Whether a move of `who` at idx turns anything (the first line found is enough).
  function flanks(board, idx, who) {
    if (board[idx] !== 0) return false;
    var other = 3 - who, x0 = idx % N, y0 = (idx - x0) / N;
    for (var d = 0; d < 8; d++) {
      var dx = DIRS[d][0], dy = DIRS[d][1], x = x0 + dx, y = y0 + dy, seen = 0;
      while (x >= 0 && x < N && y >= 0 && y < N && board[y * N + x] === other) { seen++; x += dx; y += dy; }
      if (seen && x >= 0 && x < N && y >= 0 && y < N && board[y * N + x] === who) return true;
    }
    return false;
  }
  function mobility(board, who) {
    var n = 0;
    for (var i = 0; i < CELLS; i++) if (board[i] === 0 && flanks(board, i, who)) n++;
    return n;
  }

  function legalMoves(board, who) {
    var list = [];
    for (var i = 0; i < CELLS; i++) if (board[i] === 0 && flanks(board, i, who)) list.push(i);
    return list;
  }

  function counts(board) {
    var c = [0, 0, 0];
    for (var i = 0; i < CELLS; i++) c[board[i]]++;
    return c;
  }

  // Whose turn follows a move of `who`: the other colour, or `who` again when the other cannot
  // move (a pass), or 0 when neither can (the end).
  function nextTurn(board, who) {
    if (legalMoves(board, 3 - who).length) return 3 - who;
    if (legalMoves(board, who).length) return who;
    return 0;
  }

  // Plays the move of the player to move. Returns the discs turned, or null for an illegal move.
  // passed: the colour that had to pass after it (0 when none).
  function play(s, idx) {
    if (s.over || typeof idx !== 'number' || idx < 0 || idx >= CELLS) return null;
    var turned = captures(s.board, idx, s.turn);
    if (!turned.length) return null;
    var who = s.turn;
    s.board[idx] = who;
    turned.forEach(function (i) { s.board[i] = who; });
    s.last = idx;
    s.moves++;
    var next = nextTurn(s.board, who);
    s.passed = next === who ? 3 - who : 0;
    if (next) s.turn = next; else s.over = true;
    return turned;
  }

  // 1 or 2 once over with a winner, 0 for a draw, null while the game goes on.
  function winner(s) {
    if (!s.over) return null;
    var c = counts(s.board);
    return c[1] === c[2] ? 0 : c[1] > c[2] ? 1 : 2;
  }

  // ---- the computer ----
  // Square weights: corners are worth most, the squares that give a corner away cost.
  var WEIGHTS = [
    100, -20, 10, 5, 5, 10, -20, 100,
    -20, -50, -2, -2, -2, -2, -50, -20,
    10, -2, 1, 1, 1, 1, -2, 10,
    5, -2, 1, 0, 0, 1, -2, 5,
    5, -2, 1, 0, 0, 1, -2, 5,
    10, -2, 1, 1, 1, 1, -2, 10,
    -20, -50, -2, -2, -2, -2, -50, -20,
    100, -20, 10, 5, 5, 10, -20, 100
  ];
  var CORNERS = [0, 7, 56, 63];
  // The X and C squares beside each corner matter only while that corner is empty.
  var NEAR = { 0: [1, 8, 9], 7: [6, 15, 14], 56: [48, 57, 49], 63: [55, 62, 54] };

  // The board from `who`'s side: position (corner-adjusted) plus mobility; a finished board by discs.
  function evaluate(board, who) {
    var other = 3 - who, mine = mobility(board, who), theirs = mobility(board, other);
    if (!mine && !theirs) {
      var c = counts(board);
      return (c[who] - c[other]) * 1000;
    }
    var score = 0;
    for (var i = 0; i < CELLS; i++) {
      if (board[i] === who) score += WEIGHTS[i]; else if (board[i] === other) score -= WEIGHTS[i];
    }
    CORNERS.forEach(function (k) {
      if (!board[k]) return;
      NEAR[k].forEach(function (j) {  // a taken corner makes its neighbours safe
        if (board[j] === who) score -= WEIGHTS[j]; else if (board[j] === other) score += WEIGHTS[j];
      });
    });
    return score + 8 * (mine - theirs);
  }

  function apply(board, idx, who) {
    var b = board.slice(), turned = captures(board, idx, who);
    b[idx] = who;
    for (var i = 0; i < turned.length; i++) b[turned[i]] = who;
    return b;
  }

  // Negamax with alpha-beta; a player without a move passes (and the search goes on). `budget`:
  // the positions it may still look at; once spent the search stops (its result then unused).
  function search(board, who, depth, alpha, beta, passed, budget) {
    if (--budget.left < 0) return 0;
    var moves = legalMoves(board, who);
    if (depth === 0 || (!moves.length && passed)) return evaluate(board, who);
    if (!moves.length) return -search(board, 3 - who, depth, -beta, -alpha, true, budget);
    moves.sort(function (a, b) { return WEIGHTS[b] - WEIGHTS[a]; });
    var best = -Infinity;
    for (var m = 0; m < moves.length; m++) {
      var v = -search(apply(board, moves[m], who), 3 - who, depth - 1, -beta, -alpha, false, budget);
      if (v > best) best = v;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
    return best;
  }

  // The move of the player to move, -1 when none: searched one ply deeper at a time up to `depth`
  // while the budget of positions lasts (the page's scripts run without a JIT, so the deepest
  // searches are kept to what answers in a moment); ties broken at random.
  function bestMove(s, depth, rng, positions) {
    rng = rng || Math.random;
    var moves = legalMoves(s.board, s.turn), picks = moves.slice(0, 1);
    var budget = { left: positions || 2000 };
    for (var d = 1; d <= depth; d++) {
      var best = -Infinity, found = [];
      for (var k = 0; k < moves.length; k++) {
        var v = -search(apply(s.board, moves[k], s.turn), 3 - s.turn, d - 1, -Infinity, Infinity, false, budget);
        if (v > best) { best = v; found = [moves[k]]; } else if (v === best) found.push(moves[k]);
      }
      if (budget.left < 0) break;
      picks = found;
    }
    return picks.length ? picks[Math.floor(rng() * picks.length)] : -1;
  }

  var LEVELS = ['easy', 'medium', 'hard'];
  var DEPTH = { easy: 1, medium: 2, hard: 6 };
  function levelMove(s, level, rng) {
    rng = rng || Math.random;
    if (level === 'easy' && rng() < 0.3) {
      var moves = legalMoves(s.board, s.turn);
      return moves.length ? moves[Math.floor(rng() * moves.length)] : -1;
    }
    return bestMove(s, DEPTH[level] || DEPTH.medium, rng);
  }

  // ---- LAN frames: "game" (the host's board and turn, fresh or as kept over a drop), "move"
  // (n: the moves before it, so a stale one is dropped), "again". score: wins of [black (host), white].
  var TOKEN_RE = /^[0-9a-f]{8,64}$/;
  function netGame(token, s, round, score) {
    return { t: 'game', token: String(token), board: s.board.slice(), turn: s.turn, moves: s.moves, last: s.last,
      round: round | 0, score: [score[0] | 0, score[1] | 0] };
  }
  function netMove(i, n) { return { t: 'move', i: i, n: n }; }

  // A board as a game frame gives it, checked: 64 cells of 0, 1 or 2, the four middle squares
  // taken, and a turn that can move unless the game is over. null when it cannot be a game.
  function stateFrom(board, turn, moves, last) {
    if (!Array.isArray(board) || board.length !== CELLS || (turn !== 1 && turn !== 2)) return null;
    for (var i = 0; i < CELLS; i++) if (board[i] !== 0 && board[i] !== 1 && board[i] !== 2) return null;
    if (!board[27] || !board[28] || !board[35] || !board[36]) return null;
    var s = create();
    s.board = board.slice();
    var c = counts(board);
    s.moves = typeof moves === 'number' && moves >= 0 ? moves | 0 : c[1] + c[2] - 4;
    if (typeof last === 'number' && last >= 0 && last < CELLS && board[last]) s.last = last;
    if (legalMoves(board, turn).length) s.turn = turn;
    else if (legalMoves(board, 3 - turn).length) s.turn = 3 - turn;
    else { s.turn = turn; s.over = true; }
    return s;
  }

  function netRead(d) {
    if (!d || typeof d !== 'object' || Array.isArray(d)) return null;
    switch (d.t) {
      case 'game': {
        var s = stateFrom(d.board, d.turn, d.moves, d.last);
        if (!s || typeof d.token !== 'string' || !TOKEN_RE.test(d.token)) return null;
        var score = Array.isArray(d.score) ? d.score : [];
        return {
          t: 'game', token: d.token, state: s, round: typeof d.round === 'number' && d.round >= 1 ? d.round | 0 : 1,
          score: [0, 1].map(function (k) { return typeof score[k] === 'number' && score[k] >= 0 ? score[k] | 0 : 0; })
        };
      }
      case 'move':
        if (typeof d.i !== 'number' || Math.floor(d.i) !== d.i || d.i < 0 || d.i >= CELLS) return null;
        return { t: 'move', i: d.i, n: typeof d.n === 'number' ? d.n : -1 };
      case 'again': return { t: 'again' };
      default: return null;
    }
  }

  G.reversi = {
    N: N, CELLS: CELLS, create: create, captures: captures, legalMoves: legalMoves, counts: counts, play: play,
    winner: winner, evaluate: evaluate, bestMove: bestMove, LEVELS: LEVELS, levelMove: levelMove,
    net: { game: netGame, move: netMove, again: function () { return { t: 'again' }; }, read: netRead, stateFrom: stateFrom }
  };
})(typeof window !== 'undefined' ? window : globalThis);
