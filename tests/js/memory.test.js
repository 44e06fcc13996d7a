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

test('any flip turns a missed pair face down, even one on a card that cannot turn', () => {
  // A fresh deck with one pair matched and then a wrong pair showing; each case flips one card.
  function setUp() {
    const s = M.create(4, rng(9));
    const of = (sym) => s.cards.map((c, i) => (c.sym === sym ? i : -1)).filter((i) => i >= 0);
    const [m1, m2] = of(0), [a] = of(1), [b, b2] = of(2);
    M.flip(s, m1); M.flip(s, m2);
    assert.strictEqual(M.flip(s, a), 'first');
    assert.strictEqual(M.flip(s, b), 'miss');
    return { s, m1, a, b, b2 };
  }
  const cases = [
    ['a matched card', (k) => k.m1, 'ignored'],
    ['a card of the miss', (k) => k.a, 'first'],
    ['another face-down card', (k) => k.b2, 'first'],
  ];
  for (const [name, pick, result] of cases) {
    const k = setUp();
    const idx = pick(k);
    assert.strictEqual(M.flip(k.s, idx), result, name);
    for (const i of [k.a, k.b]) if (i !== idx) assert.ok(!k.s.cards[i].up, `${name}: card ${i} face down`);
  }
});

test('each deck size deals its grid, pairs and best key', () => {
  for (const [name, cols, rows, key] of [['4x4', 4, 4, 'memory-4x4'], ['4x5', 4, 5, 'memory'], ['6x6', 6, 6, 'memory-6x6']]) {
    const z = M.size(name);
    assert.deepStrictEqual([z.cols, z.rows, z.key], [cols, rows, key], name);
    const s = M.create(z.pairs, rng(4));
    assert.strictEqual(s.cards.length, cols * rows, name);
  }
  assert.strictEqual(M.size('9x9'), M.size('4x5'), 'an unknown size falls back to the classic deck');
});

test('the arrow cursor stays on the grid at every edge', () => {
  const cases = [
    // idx, dx, dy, cols, count, expected
    [0, -1, 0, 4, 16, 0], [3, 1, 0, 4, 16, 3], [4, -1, 0, 4, 16, 4], [5, 1, 0, 6, 36, 5],
    [0, 0, -1, 4, 20, 0], [17, 0, 1, 4, 20, 17], [13, 0, 1, 4, 20, 17], [6, 1, 0, 6, 36, 7], [30, 0, 1, 6, 36, 30],
  ];
  for (const [idx, dx, dy, cols, count, want] of cases) assert.strictEqual(M.step(idx, dx, dy, cols, count), want, `${idx} ${dx},${dy}`);
});

test('the chosen deck size and level are kept in the record across a restart', () => {
  const R = load('core/record.js').Tembrix.record;
  const r = R.normalize({ prefs: { theme: 'dark', 'memory-size': '6x6', 'connect4-level': 'hard' } });
  const back = R.merge(null, R.serialize(r));
  assert.strictEqual(back.prefs['memory-size'], '6x6');
  assert.strictEqual(back.prefs['connect4-level'], 'hard');
  const odd = R.normalize({ prefs: { 'memory-size': { x: 1 }, 'Memory-Size': '4x4', 'memory-size2': 'A B' } });
  assert.deepStrictEqual(Object.keys(odd.prefs), ['theme'], 'only short words under game keys');
});
