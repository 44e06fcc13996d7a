// Memory logic: deck generation, flipping, matches and misses, move count, end of game.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, rng } = require('./_load');

const M = load('games/memory-logic.js').TembrixGames.memory;

test('the deck holds each symbol exactly twice, shuffled', () => {
  const s = M.create(10, rng(1));
  assert.strictEqual(s.cards.length, 20);
  const count = {};
  s.cards.forEach((c) => { count[c.sym] = (count[c.sym] || 0) + 1; });
  assert.strictEqual(Object.keys(count).length, 10);
  Object.values(count).forEach((n) => assert.strictEqual(n, 2));
  const order = s.cards.map((c) => c.sym).join(',');
  assert.notStrictEqual(order, M.create(10, rng(2)).cards.map((c) => c.sym).join(','));
});

test('a miss counts a move and hides on the next flip; a match stays', () => {
  const s = M.create(3, rng(5));
  const a = 0;
  const mate = s.cards.findIndex((c, i) => i !== a && c.sym === s.cards[a].sym);
  const other = s.cards.findIndex((c, i) => i !== a && c.sym !== s.cards[a].sym);
  assert.strictEqual(M.flip(s, a), 'first');
  assert.strictEqual(M.flip(s, a), 'ignored');
  assert.strictEqual(M.flip(s, other), 'miss');
  assert.strictEqual(s.moves, 1);
  assert.strictEqual(M.flip(s, a), 'first', 'the miss is hidden, then a flips again');
  assert.ok(!s.cards[other].up);
  assert.strictEqual(M.flip(s, mate), 'match');
  assert.ok(s.cards[a].done && s.cards[mate].done);
  assert.strictEqual(s.moves, 2);
  assert.strictEqual(M.flip(s, a), 'ignored');
});

test('matching every pair ends the game', () => {
  const s = M.create(4, rng(8));
  for (let sym = 0; sym < 4; sym++) {
    const idx = s.cards.map((c, i) => (c.sym === sym ? i : -1)).filter((i) => i >= 0);
    M.flip(s, idx[0]);
    assert.strictEqual(M.flip(s, idx[1]), 'match');
  }
  assert.ok(s.over);
  assert.strictEqual(s.moves, 4);
  assert.strictEqual(M.flip(s, 0), 'ignored');
});
