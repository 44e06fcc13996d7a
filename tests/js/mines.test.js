// Minesweeper logic: board generation (safe first click), counts, flood fill, flags, chords, win and loss.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, rng, plain } = require('./_load');

const M = load('games/mines-logic.js').TembrixGames.mines;

test('mines are laid at the first reveal, never on or around it', () => {
  for (let seed = 1; seed < 40; seed++) {
    for (const level of M.ORDER) {
      const s = M.create(level);
      const first = Math.floor(rng(seed)() * s.cells.length);
      M.reveal(s, first, rng(seed));
      assert.strictEqual(s.cells.filter((c) => c.mine).length, M.LEVELS[level].mines);
      assert.ok(!s.cells[first].mine);
      M.neighbors(s, first).forEach((n) => assert.ok(!s.cells[n].mine));
      assert.strictEqual(s.cells[first].n, 0);
      assert.ok(!s.over);
    }
  }
});

test('numbers count neighbouring mines', () => {
  const s = M.create('easy');
  M.reveal(s, 40, rng(9));
  s.cells.forEach((c, i) => {
    assert.strictEqual(c.n, M.neighbors(s, i).filter((n) => s.cells[n].mine).length);
  });
  assert.strictEqual(M.neighbors(s, 0).length, 3);
  assert.strictEqual(M.neighbors(s, 40).length, 8);
});

function fixed(mineIdx, level) {
  const s = M.create(level || { w: 4, h: 4, mines: mineIdx.length });
  mineIdx.forEach((i) => { s.cells[i].mine = true; });
  s.cells.forEach((c, i) => { c.n = M.neighbors(s, i).filter((n) => s.cells[n].mine).length; });
  s.laid = true;
  return s;
}

test('flood fill opens the zero region and its border; opening all safe cells wins', () => {
  const s = fixed([15]);
  const opened = M.reveal(s, 0);
  assert.strictEqual(opened.length, 15);
  assert.ok(s.won && s.over);
  assert.ok(s.cells[15].flag, 'mines get flagged on a win');
});

test('a mine loses; flags protect cells; chord opens the rest', () => {
  const s = fixed([0, 5]);
  assert.ok(M.toggleFlag(s, 0));
  assert.strictEqual(s.flags, 1);
  assert.deepStrictEqual(plain(M.reveal(s, 0)), [], 'flagged cells do not open');
  M.reveal(s, 1); // a number (2)
  assert.ok(s.cells[1].open && s.cells[1].n === 2);
  assert.deepStrictEqual(plain(M.chord(s, 1)), [], 'one flag for a 2: no chord');
  M.toggleFlag(s, 4); // wrong flag
  const opened = M.chord(s, 1);
  assert.ok(opened.length > 0);
  assert.ok(s.over && !s.won && s.boom === 5);
  assert.strictEqual(M.toggleFlag(s, 10), false, 'no flags after the end');
});

test('the classic levels, offered where their grid fits', () => {
  assert.deepStrictEqual(plain(M.ORDER).map((l) => { const s = M.create(l); return [l, s.w, s.h, s.mines]; }),
    [['beginner', 9, 9, 10], ['intermediate', 16, 16, 40], ['expert', 30, 16, 99]]);
  const popup = [432, 520], window = [1152, 780]; // play areas of the popup and a 1400 x 1000 window
  const cases = [
    { level: 'beginner', area: [200, 200], fits: true }, // always offered; its cells shrink
    { level: 'intermediate', area: popup, fits: true },
    { level: 'expert', area: popup, fits: false },
    { level: 'expert', area: window, fits: true },
    { level: 'expert', area: [731, 780], fits: false }, // 30 cells of 24 px and the frame need 732
    { level: 'expert', area: [732, 780], fits: true },
    { level: 'nonsense', area: window, fits: false },
  ];
  for (const c of cases) assert.strictEqual(M.fits(c.level, c.area[0], c.area[1], 24, 12), c.fits, JSON.stringify(c));
});

test('each cell is named by what it shows', () => {
  const s = fixed([0, 5]);
  M.toggleFlag(s, 0); // right
  M.toggleFlag(s, 4); // wrong
  M.reveal(s, 15); // opens the zero region away from the mines
  const before = [0, 1, 4, 5, 15].map((i) => M.cellState(s, i));
  assert.deepStrictEqual(before, ['flagged', 'hidden', 'flagged', 'hidden', 'empty']);
  assert.strictEqual(M.cellState(s, 10), 1, 'a number next to one mine');
  M.reveal(s, 5); // boom
  assert.deepStrictEqual([0, 1, 4, 5].map((i) => M.cellState(s, i)), ['flagged', 'hidden', 'wrongFlag', 'boom']);
  const t = fixed([0, 5]);
  M.reveal(t, 5);
  assert.strictEqual(M.cellState(t, 0), 'mine', 'the other mines show after a loss');
});
