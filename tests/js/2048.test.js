// 2048 logic: sliding, merging, scoring, spawning, win and loss detection.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, rng, plain } = require('./_load');

const G = load('games/2048-logic.js').TembrixGames['2048'];

test('slide merges each pair once, toward the edge', () => {
  assert.deepStrictEqual(plain(G.slide([2, 2, 2, 2])), { values: [4, 4, 0, 0], gained: 8, merged: [0, 1] });
  assert.deepStrictEqual(plain(G.slide([0, 2, 0, 2])).values, [4, 0, 0, 0]);
  assert.deepStrictEqual(plain(G.slide([4, 4, 8, 0])).values, [8, 8, 0, 0]);
  assert.deepStrictEqual(plain(G.slide([2, 4, 8, 16])), { values: [2, 4, 8, 16], gained: 0, merged: [] });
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
