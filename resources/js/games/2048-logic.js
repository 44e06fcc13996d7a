// 2048: pure game logic (no DOM). Board: 16 numbers, row-major, 0 = empty.
(function (root) {
  'use strict';
  var G = root.TembrixGames = root.TembrixGames || {};
  var N = 4;
  var GOAL = 2048;

  function emptyBoard() { var b = []; for (var i = 0; i < N * N; i++) b.push(0); return b; }

  function addRandom(board, rng) {
    var free = [];
    for (var i = 0; i < board.length; i++) if (!board[i]) free.push(i);
    if (!free.length) return -1;
    var idx = free[Math.floor(rng() * free.length)];
    board[idx] = rng() < 0.9 ? 2 : 4;
    return idx;
  }

  function create(rng) {
    rng = rng || Math.random;
    var board = emptyBoard();
    addRandom(board, rng);
    addRandom(board, rng);
    return { board: board, score: 0, won: false, over: false, moves: 0 };
  }

  // Indices of line i, ordered from the edge the tiles move toward.
  function line(dir, i) {
    var out = [];
    for (var j = 0; j < N; j++) {
      if (dir === 'left') out.push(i * N + j);
      else if (dir === 'right') out.push(i * N + (N - 1 - j));
      else if (dir === 'up') out.push(j * N + i);
      else out.push((N - 1 - j) * N + i);
    }
    return out;
  }

  // Slide one line toward index 0: returns { values, gained, merged: positions that merged,
  // dest: for each position of a tile, the position it lands on (-1 for empty ones) }.
  function slide(values) {
    var tiles = [], from = [];
    values.forEach(function (v, j) { if (v) { tiles.push(v); from.push(j); } });
    var out = [], merged = [], gained = 0, dest = values.map(function () { return -1; });
    for (var k = 0; k < tiles.length; k++) {
      dest[from[k]] = out.length;
      if (k + 1 < tiles.length && tiles[k] === tiles[k + 1]) {
        dest[from[k + 1]] = out.length;
        out.push(tiles[k] * 2); gained += tiles[k] * 2; merged.push(out.length - 1); k++;
      } else out.push(tiles[k]);
    }
    while (out.length < values.length) out.push(0);
    return { values: out, gained: gained, merged: merged, dest: dest };
  }

  function canMove(board) {
    for (var i = 0; i < N * N; i++) {
      if (!board[i]) return true;
      if (i % N < N - 1 && board[i] === board[i + 1]) return true;
      if (i + N < N * N && board[i] === board[i + N]) return true;
    }
    return false;
  }

  // Returns { state, moved, gained, merged: board indices, added: index or -1, justWon,
  // slides: [{ from, to, value }] for every tile of the old board, merging ones included }.
  function move(state, dir, rng) {
    rng = rng || Math.random;
    var board = state.board.slice();
    var moved = false, gained = 0, merged = [], slides = [];
    for (var i = 0; i < N; i++) {
      var idx = line(dir, i);
      var r = slide(idx.map(function (k) { return board[k]; }));
      idx.forEach(function (k, j) {
        if (r.dest[j] >= 0) slides.push({ from: k, to: idx[r.dest[j]], value: board[k] });
      });
      idx.forEach(function (k, j) { if (board[k] !== r.values[j]) moved = true; board[k] = r.values[j]; });
      r.merged.forEach(function (j) { merged.push(idx[j]); });
      gained += r.gained;
    }
    if (!moved || state.over) return { state: state, moved: false, gained: 0, merged: [], added: -1, justWon: false, slides: [] };
    var added = addRandom(board, rng);
    var reached = board.some(function (v) { return v >= GOAL; });
    var next = {
      board: board, score: state.score + gained, won: state.won || reached,
      over: !canMove(board), moves: state.moves + 1
    };
    return { state: next, moved: true, gained: gained, merged: merged, added: added, justWon: reached && !state.won, slides: slides };
  }

  // What the end panel shows now: 'win' when the goal is reached and the player has not chosen to
  // keep going, 'over' when no move is left (also right after "keep going" on a full board), or null.
  function ending(state, keepGoing) {
    if (state.won && !keepGoing) return 'win';
    if (state.over) return 'over';
    return null;
  }

  // An unfinished game as it is stored between sessions, and read back.
  function snapshot(state, keepGoing) {
    return { board: state.board.slice(), score: state.score, moves: state.moves, keep: !!keepGoing };
  }

  function isTile(v) { return v === 0 || (Number.isInteger(v) && v >= 2 && v <= 131072 && (v & (v - 1)) === 0); }
  function isCount(v) { return Number.isInteger(v) && v >= 0 && v < 1e12; }

  // Returns { state, keepGoing } for a stored game that can still be played, or null (absent,
  // damaged, or finished: a board with no move left starts afresh).
  function restore(saved) {
    if (!saved || typeof saved !== 'object') return null;
    var b = saved.board;
    if (!Array.isArray(b) || b.length !== N * N || !b.every(isTile) || !b.some(function (v) { return v; })) return null;
    if (!isCount(saved.score) || !isCount(saved.moves) || !canMove(b)) return null;
    var won = b.some(function (v) { return v >= GOAL; });
    return {
      state: { board: b.slice(), score: saved.score, won: won, over: false, moves: saved.moves },
      keepGoing: won && saved.keep === true
    };
  }

  function maxTile(board) { return Math.max.apply(null, board); }

  G['2048'] = {
    N: N, GOAL: GOAL, create: create, move: move, slide: slide, canMove: canMove, maxTile: maxTile, addRandom: addRandom,
    ending: ending, snapshot: snapshot, restore: restore
  };
})(typeof window !== 'undefined' ? window : globalThis);
