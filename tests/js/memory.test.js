// Memory logic: deck generation, flipping, matches and misses, move count, end of game.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, rng, plain } = require('./_load');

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

// ---- two players over the LAN ----
const pairsOf = (s) => {
  const at = {};
  s.cards.forEach((c, i) => { (at[c.sym] = at[c.sym] || []).push(i); });
  return Object.values(at);
};

test('a LAN deal is the same deck on both sides for a seed, and another for another seed', () => {
  const deck = (seed) => M.duel('4x5', seed, 0).cards.map((c) => c.sym).join();
  assert.strictEqual(deck(7), deck(7));
  assert.notStrictEqual(deck(7), deck(8));
  assert.strictEqual(M.duel('6x6', 1, 1).cards.length, 36);
  assert.strictEqual(M.duel('6x6', 1, 1).turn, 1);
});

test('turns: a pair scores and plays again, a miss passes the turn, out of turn is ignored; the end names the winner', () => {
  const s = M.duel('4x4', 99, 0);
  const pairs = pairsOf(s);
  const miss = [pairs[0][0], pairs[1][0]];
  assert.strictEqual(M.duelFlip(s, pairs[0][0], 1), 'ignored');          // the guest, out of turn
  assert.deepStrictEqual([M.duelFlip(s, pairs[0][0], 0), M.duelFlip(s, pairs[0][1], 0)], ['first', 'match']);
  assert.strictEqual(s.turn, 0);                                          // a pair plays again
  assert.deepStrictEqual([M.duelFlip(s, pairs[1][0], 0), M.duelFlip(s, pairs[2][0], 0)], ['first', 'miss']);
  assert.strictEqual(s.turn, 1);
  assert.strictEqual(M.duelFlip(s, pairs[1][1], 0), 'ignored');
  assert.strictEqual(M.winner(s), null);
  // the guest takes every pair left: 1 to 7
  for (let p = 1; p < pairs.length - 1; p++) {
    assert.strictEqual(M.duelFlip(s, pairs[p][0], 1), 'first');
    assert.strictEqual(M.duelFlip(s, pairs[p][1], 1), 'match');
  }
  assert.strictEqual(M.duelFlip(s, pairs[7][0], 1), 'first');
  assert.strictEqual(M.duelFlip(s, miss[0], 1), 'ignored');              // already matched
  assert.strictEqual(M.duelFlip(s, pairs[7][1], 1), 'match');
  assert.deepStrictEqual(plain(s.scores), [1, 7]);
  assert.strictEqual(M.winner(s), 1);
  assert.strictEqual(M.duelFlip(s, 0, 1), 'ignored');
  const tie = M.duel('4x4', 99, 0);
  tie.over = true; tie.scores = [4, 4];
  assert.strictEqual(M.winner(tie), -1);
});

test('the LAN game frame replays the deal and its flips; bad frames are refused', () => {
  const s = M.duel('4x5', 12345, 1);
  const pairs = pairsOf(s);
  M.duelFlip(s, pairs[3][0], 1); M.duelFlip(s, pairs[3][1], 1); M.duelFlip(s, pairs[4][0], 1); M.duelFlip(s, pairs[5][0], 1);
  const sent = JSON.parse(JSON.stringify(M.net.game('0123abcdef', s, 2)));
  const got = M.net.read(sent);
  assert.strictEqual(got.round, 2);
  assert.deepStrictEqual(plain(got.state.scores), [0, 1]);
  assert.strictEqual(got.state.turn, 0);
  assert.deepStrictEqual(plain(got.state.cards), plain(s.cards));
  const bad = [
    { token: 'nope' }, { size: '9x9' }, { seed: -1 }, { seed: 1.5 }, { first: 2 }, { flips: 'x' },
    { flips: [40] }, { flips: [pairs[0][0], pairs[0][0]] },                // a card turned twice
    { flips: [pairs[3][0], pairs[3][1], pairs[3][0]] }                      // a matched card again
  ];
  for (const change of bad) assert.strictEqual(M.net.read({ ...sent, ...change }), null, JSON.stringify(change));
  assert.deepStrictEqual(plain(M.net.read(M.net.flip(3, 4))), { t: 'flip', i: 3, n: 4 });
  for (const d of [{ t: 'flip', i: -1 }, { t: 'flip', i: 1.5 }, { t: 'flip' }, [1], null]) assert.strictEqual(M.net.read(d), null);
});
