// Reversi rules: legal moves flank, lines turn in every direction, passes, the end and its count;
// the computer; the LAN frames.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, rng, plain } = require('./_load');

const R = load('games/reversi-logic.js').TembrixGames.reversi;

// A board from 8 strings of '.', 'b' and 'w' (row 1 first).
function board(rows) {
  return rows.join('').split('').map((ch) => (ch === 'b' ? 1 : ch === 'w' ? 2 : 0));
}
const at = (name) => (+name[1] - 1) * 8 + 'abcdefgh'.indexOf(name[0]);

test('the opening: black moves first, to the four squares that flank', () => {
  const s = R.create();
  assert.deepStrictEqual(plain(R.counts(s.board)), [60, 2, 2]);
  assert.strictEqual(s.turn, 1);
  assert.deepStrictEqual(plain(R.legalMoves(s.board, 1)).sort((a, b) => a - b), ['d3', 'c4', 'f5', 'e6'].map(at).sort((a, b) => a - b));
  assert.strictEqual(R.play(s, at('a1')), null);          // turns nothing
  assert.strictEqual(R.play(s, at('d4')), null);          // taken
  assert.deepStrictEqual(plain(R.play(s, at('d3'))), [at('d4')]);
  assert.deepStrictEqual(plain(R.counts(s.board)), [59, 4, 1]);
  assert.strictEqual(s.turn, 2);
  assert.strictEqual(s.last, at('d3'));
});

test('a move turns every flanked line at once, and no line that is not closed', () => {
  const b = board([
    'w.......',
    '.b......',
    '..b.....',
    'wbb.bbw.',   // d4: left to a4 closes, right to g4 closes
    '..b.....',
    '.b......',
    '........',   // down-left from d4 runs to the edge: not closed
    '........'
  ]);
  const turned = plain(R.captures(b, at('d4'), 2)).sort((a, b) => a - b);
  assert.deepStrictEqual(turned, ['b2', 'c3', 'b4', 'c4', 'e4', 'f4'].map(at).sort((a, b) => a - b));
  // a line of the player's own colour turns nothing
  assert.deepStrictEqual(plain(R.captures(b, at('d4'), 1)), []);
});

test('passing and ending, by the table', () => {
  const cases = [
    // [rows, to move, move, discs turned (null: illegal), then: the turn, or 0 when over, and who passed]
    [['........', '........', '........', '...wb...', '...bw...', '........', '........', '........'], 1, 'e3', null],
    [['........', '........', '........', '...wb...', '...bw...', '........', '........', '........'], 1, 'd3', 1, 2, 0],
    // white is left without a move while black has one: white passes, black plays again
    [['....b.wb', '...wwwwb', '...wwwwb', '...wwbwb', '...wbwbb', '..wwwwwb', '....w.w.', '......w.'], 1, 'f1', 4, 1, 2],
    // the last white disc turns: neither can move, the game is over
    [['........', '........', '........', '........', '........', '........', '........', 'bbbbbbw.'], 1, 'h8', 1, 0, 0],
    // the board fills up
    [['bbbbbbb.', 'bbbbbbbw', 'bbbbbbbb', 'bbbwbbbb', 'bbbbwbbb', 'bbbbbbbb', 'bbbbbbbb', 'wwwwwwww'], 2, 'h1', 6, 0, 0]
  ];
  for (const [rows, turn, move, count, next, passed] of cases) {
    const s = R.create();
    s.board = board(rows); s.turn = turn;
    const turned = R.play(s, at(move));
    if (count === null) { assert.strictEqual(turned, null, move); continue; }
    assert.strictEqual(turned.length, count, move);
    assert.strictEqual(next === 0 ? s.over : s.turn === next && !s.over, true, `${move}: turn ${s.turn} over ${s.over}`);
    assert.strictEqual(s.passed, passed, move);
  }
  const full = R.create();
  full.board = board(['bbbbbbbb', 'bbbbbbbb', 'bbbbbbbb', 'bbbbbbbb', 'bbbbbbbb', 'wwwwwwww', 'wwwwwwww', 'wwwwwwww']);
  full.over = true;
  assert.strictEqual(R.winner(full), 1);
  full.board = board(['bbbbbbbb', 'bbbbbbbb', 'bbbbbbbb', 'bbbbbbbb', 'wwwwwwww', 'wwwwwwww', 'wwwwwwww', 'wwwwwwww']);
  assert.strictEqual(R.winner(full), 0);
});

test('the computer takes a corner when it can, and plays only legal moves to the end', () => {
  const s = R.create();
  s.board = board([
    '........',
    '.w......',
    '..b.....',
    '...bw...',
    '...wb...',
    '........',
    '........',
    '........'
  ]);
  s.turn = 1;
  for (const level of ['medium', 'hard']) assert.strictEqual(R.levelMove(s, level, rng(1)), at('a1'), level);
  // hard against easy, to the end: every move legal, and the count adds up
  const g = R.create(), r = rng(5);
  while (!g.over) {
    const m = R.levelMove(g, g.turn === 1 ? 'hard' : 'easy', r);
    assert.ok(R.legalMoves(g.board, g.turn).includes(m));
    R.play(g, m);
  }
  const c = R.counts(g.board);
  assert.strictEqual(R.winner(g), c[1] === c[2] ? 0 : c[1] > c[2] ? 1 : 2);
  assert.strictEqual(R.winner(g), 1, 'the hard level beats the easy one');
});

test('the LAN game frame carries the board and turn; broken frames are refused', () => {
  const s = R.create();
  R.play(s, at('d3')); R.play(s, at('c3'));
  const sent = JSON.parse(JSON.stringify(R.net.game('0123abcdef', s, 2, [1, 0])));
  const got = R.net.read(sent);
  assert.deepStrictEqual(plain(got.state.board), plain(s.board));
  assert.strictEqual(got.state.turn, 1);
  assert.strictEqual(got.state.moves, 2);
  assert.deepStrictEqual(plain(got.score), [1, 0]);
  const bad = [{ token: 'x' }, { turn: 3 }, { board: s.board.slice(1) }, { board: s.board.map((v, i) => (i === 27 ? 0 : v)) },
    { board: s.board.map((v, i) => (i === 0 ? 5 : v)) }];
  for (const change of bad) assert.strictEqual(R.net.read({ ...sent, ...change }), null, JSON.stringify(change));
  assert.deepStrictEqual(plain(R.net.read(R.net.move(19, 0))), { t: 'move', i: 19, n: 0 });
  for (const d of [{ t: 'move', i: 64 }, { t: 'move', i: 2.5 }, { t: 'move' }, null]) assert.strictEqual(R.net.read(d), null);
});
