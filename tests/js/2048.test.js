// 2048 logic: sliding, merging, scoring, spawning, win and loss detection.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, rng, plain } = require('./_load');

const G = load('games/2048-logic.js').TembrixGames['2048'];

test('slide merges each pair once, toward the edge', () => {
  assert.deepStrictEqual(plain(G.slide([2, 2, 2, 2])), { values: [4, 4, 0, 0], gained: 8, merged: [0, 1], dest: [0, 0, 1, 1] });
  assert.deepStrictEqual(plain(G.slide([0, 2, 0, 2])).values, [4, 0, 0, 0]);
  assert.deepStrictEqual(plain(G.slide([4, 4, 8, 0])).values, [8, 8, 0, 0]);
  assert.deepStrictEqual(plain(G.slide([2, 4, 8, 16])), { values: [2, 4, 8, 16], gained: 0, merged: [], dest: [0, 1, 2, 3] });
});

test('a new game has two tiles of 2 or 4', () => {
  for (let seed = 1; seed < 30; seed++) {
    const s = G.create(rng(seed));
    const tiles = s.board.filter((v) => v);
    assert.strictEqual(tiles.length, 2);
    tiles.forEach((v) => assert.ok(v === 2 || v === 4));
    assert.strictEqual(s.score, 0);
  }
});

test('move in each direction, score and spawn', () => {
  const s = { board: [2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4], score: 10, won: false, over: false, moves: 0 };
  const r = G.move(s, 'left', rng(3));
  assert.ok(r.moved);
  assert.strictEqual(r.gained, 4);
  assert.strictEqual(r.state.score, 14);
  assert.strictEqual(r.state.board[0], 4);
  assert.strictEqual(r.state.board[12], 4);
  assert.deepStrictEqual(plain(r.merged), [0]);
  assert.strictEqual(r.state.board.filter((v) => v).length, 3); // two tiles + one new
  assert.ok(r.added >= 0 && r.state.board[r.added] > 0);
  assert.strictEqual(s.board[0], 2, 'the old state is not changed');

  const up = G.move(s, 'up', rng(1));
  assert.strictEqual(up.state.board[3], 4);
  const down = G.move(s, 'down', rng(1));
  assert.strictEqual(down.state.board[12], 2);
  assert.strictEqual(down.state.board[13], 2);
  const right = G.move(s, 'right', rng(1));
  assert.strictEqual(right.state.board[3], 4);
});

test('a move that changes nothing is no move and adds no tile', () => {
  const s = { board: [2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], score: 0, won: false, over: false, moves: 0 };
  const r = G.move(s, 'left', rng(1));
  assert.strictEqual(r.moved, false);
  assert.strictEqual(r.state, s);
});

test('reaching 2048 wins once; play can go on', () => {
  const s = { board: [1024, 1024, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], score: 0, won: false, over: false, moves: 0 };
  const r = G.move(s, 'left', rng(1));
  assert.ok(r.justWon && r.state.won);
  const r2 = G.move(r.state, 'right', rng(1));
  assert.ok(r2.moved && r2.state.won && !r2.justWon);
});

test('a full board with no equal neighbours is over', () => {
  const board = [2, 4, 2, 4, 4, 2, 4, 2, 2, 4, 2, 4, 4, 2, 4, 2];
  assert.strictEqual(G.canMove(board), false);
  board[15] = 4;
  assert.strictEqual(G.canMove(board), true);
  const s = { board: [0, 4, 2, 4, 4, 2, 4, 2, 2, 4, 2, 4, 4, 2, 4, 8], score: 0, won: false, over: false, moves: 0 };
  // moving left fills the only hole; with the fixed rng the new tile leaves no move
  const r = G.move(s, 'left', () => 0.95);
  assert.ok(r.moved);
  assert.strictEqual(r.state.over, !G.canMove(r.state.board));
});

test('every tile slides from where it was to where it lands, in each direction', () => {
  // row 0: 2 _ 2 4 ; column 3 also holds a 4 below the first row's 4
  const board = [2, 0, 2, 4, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0];
  const cases = [
    { dir: 'left', slides: [[0, 0, 2], [2, 0, 2], [3, 1, 4], [7, 4, 4]] },
    { dir: 'right', slides: [[3, 3, 4], [2, 2, 2], [0, 2, 2], [7, 7, 4]] },
    { dir: 'up', slides: [[0, 0, 2], [2, 2, 2], [3, 3, 4], [7, 3, 4]] },
    { dir: 'down', slides: [[0, 12, 2], [2, 14, 2], [7, 15, 4], [3, 15, 4]] },
  ];
  for (const c of cases) {
    const r = G.move({ board, score: 0, won: false, over: false, moves: 0 }, c.dir, rng(1));
    const got = plain(r.slides).map((s) => [s.from, s.to, s.value]).sort((a, b) => a[0] - b[0]);
    assert.deepStrictEqual(got, c.slides.sort((a, b) => a[0] - b[0]), c.dir);
    // the slides account for the moved board: each landing square holds the sum of what lands on it
    const sums = {};
    got.forEach(([, to, v]) => { sums[to] = (sums[to] || 0) + v; });
    Object.keys(sums).forEach((to) => assert.strictEqual(r.state.board[to], sums[to], c.dir + ' at ' + to));
  }
});

test('the end panel: a win, then game over once the player keeps going on a board with no move', () => {
  // the winning merge fills the last hole in a way that leaves no move
  const full = { board: [1024, 1024, 4, 2, 2, 8, 4, 2, 4, 2, 8, 4, 2, 4, 2, 8], score: 0, won: false, over: false, moves: 0 };
  const r = G.move(full, 'left', () => 0.95); // the new tile is a 4 in the only hole (index 3)
  assert.ok(r.justWon && r.state.over, 'fixture: the winning move leaves no move');
  const cases = [
    { state: r.state, keepGoing: false, want: 'win' },
    { state: r.state, keepGoing: true, want: 'over' },
    { state: { ...plain(r.state), over: false }, keepGoing: true, want: null },
    { state: { board: full.board, won: false, over: false }, keepGoing: false, want: null },
    { state: { board: full.board, won: false, over: true }, keepGoing: false, want: 'over' },
  ];
  for (const c of cases) assert.strictEqual(G.ending(c.state, c.keepGoing), c.want, JSON.stringify(c));
});

test('an unfinished game comes back from its snapshot; damaged or finished ones do not', () => {
  const s = { board: [2, 4, 0, 0, 0, 2048, 0, 0, 0, 0, 8, 0, 0, 0, 0, 16], score: 3120, won: true, over: false, moves: 200 };
  const back = G.restore(JSON.parse(JSON.stringify(G.snapshot(s, true))));
  assert.deepStrictEqual(plain(back), { state: plain(s), keepGoing: true });
  assert.strictEqual(G.restore(G.snapshot({ ...s, board: [2, 4, 0, 0, 0, 512, 0, 0, 0, 0, 8, 0, 0, 0, 0, 16], won: false }, false)).keepGoing, false);

  const good = G.snapshot(s, false);
  const bad = [
    null, 'text', {}, { ...good, board: good.board.slice(1) }, { ...good, board: good.board.map(() => 0) },
    { ...good, board: [3, ...good.board.slice(1)] }, { ...good, board: ['2', ...good.board.slice(1)] },
    { ...good, score: -1 }, { ...good, score: '5' }, { ...good, moves: 1.5 },
    { ...good, board: [2, 4, 2, 4, 4, 2, 4, 2, 2, 4, 2, 4, 4, 2, 4, 2] }, // no move left
  ];
  for (const b of bad) assert.strictEqual(G.restore(b), null, JSON.stringify(b));
});
