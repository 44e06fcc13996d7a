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

  // Slide one line toward index 0: returns { values, gained, merged: positions that merged }.
  function slide(values) {
    var tiles = values.filter(function (v) { return v; });
    var out = [], merged = [], gained = 0;
    for (var k = 0; k < tiles.length; k++) {
      if (k + 1 < tiles.length && tiles[k] === tiles[k + 1]) {
        out.push(tiles[k] * 2); gained += tiles[k] * 2; merged.push(out.length - 1); k++;
      } else out.push(tiles[k]);
    }
    while (out.length < values.length) out.push(0);
    return { values: out, gained: gained, merged: merged };
  }

  function canMove(board) {
    for (var i = 0; i < N * N; i++) {
      if (!board[i]) return true;
      if (i % N < N - 1 && board[i] === board[i + 1]) return true;
      if (i + N < N * N && board[i] === board[i + N]) return true;
    }
    return false;
  }

  // Returns { state, moved, gained, merged: board indices, added: index or -1, justWon }.
  function move(state, dir, rng) {
    rng = rng || Math.random;
    var board = state.board.slice();
    var moved = false, gained = 0, merged = [];
    for (var i = 0; i < N; i++) {
      var idx = line(dir, i);
      var r = slide(idx.map(function (k) { return board[k]; }));
      idx.forEach(function (k, j) { if (board[k] !== r.values[j]) moved = true; board[k] = r.values[j]; });
      r.merged.forEach(function (j) { merged.push(idx[j]); });
      gained += r.gained;
    }
    if (!moved || state.over) return { state: state, moved: false, gained: 0, merged: [], added: -1, justWon: false };
    var added = addRandom(board, rng);
    var reached = board.some(function (v) { return v >= GOAL; });
    var next = {
      board: board, score: state.score + gained, won: state.won || reached,
      over: !canMove(board), moves: state.moves + 1
    };
    return { state: next, moved: true, gained: gained, merged: merged, added: added, justWon: reached && !state.won };
  }

  function maxTile(board) { return Math.max.apply(null, board); }

  G['2048'] = { N: N, GOAL: GOAL, create: create, move: move, slide: slide, canMove: canMove, maxTile: maxTile, addRandom: addRandom };
})(typeof window !== 'undefined' ? window : globalThis);
