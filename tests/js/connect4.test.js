// Connect Four logic: drops, wins in all directions, draws, the computer player and LAN message checks.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, rng, plain } = require('./_load');

const C = load('games/connect4-logic.js').TembrixGames.connect4;

function play(cols, first) {
  const s = C.create(first);
  cols.forEach((c) => C.drop(s, c));
  return s;
}

test('pieces fall to the lowest free row and turns alternate', () => {
  const s = C.create();
  assert.strictEqual(C.drop(s, 3), 5 * 7 + 3);
  assert.strictEqual(s.turn, 2);
  assert.strictEqual(C.drop(s, 3), 4 * 7 + 3);
  assert.strictEqual(s.board[38], 1);
  assert.strictEqual(s.board[31], 2);
  assert.strictEqual(C.drop(s, 7), -1);
  assert.strictEqual(C.drop(s, 1.5), -1);
});

test('a full column refuses pieces', () => {
  const s = play([0, 0, 0, 0, 0, 0]);
  assert.strictEqual(C.legal(s, 0), false);
  assert.strictEqual(C.drop(s, 0), -1);
});

test('horizontal, vertical and diagonal wins', () => {
  const h = play([0, 0, 1, 1, 2, 2, 3]);
  assert.strictEqual(h.winner, 1);
  assert.deepStrictEqual(plain(h.line), [35, 36, 37, 38]);
  const v = play([0, 1, 0, 1, 0, 1, 0]);
  assert.strictEqual(v.winner, 1);
  const d = play([0, 1, 1, 2, 2, 3, 2, 3, 3, 6, 3]);
  assert.strictEqual(d.winner, 1);
  const a = play([6, 5, 5, 4, 4, 3, 4, 3, 3, 0, 3]);
  assert.strictEqual(a.winner, 1);
  assert.strictEqual(C.drop(a, 2), -1, 'no moves after a win');
});

test('a full board without four in a row is a draw', () => {
  // columns filled in an order that never lines up four
  const order = [0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 2, 3, 2, 3, 2, 3, 3, 2, 3, 2, 3, 2, 4, 5, 4, 5, 4, 5, 5, 4, 5, 4, 5, 4, 6, 6, 6, 6, 6, 6];
  const s = play(order);
  assert.strictEqual(s.winner, 0);
  assert.ok(s.draw);
});

test('the computer takes a win and blocks a loss', () => {
  const win = play([0, 6, 1, 6, 2]); // yellow to move; red threatens col 3
  assert.strictEqual(C.aiMove(win, 4, rng(1)), 3, 'blocks');
  const own = play([0, 6, 1, 6, 2, 6]); // red to move, can win at 3
  assert.strictEqual(C.aiMove(own, 4, rng(1)), 3, 'wins');
  const empty = C.create();
  const col = C.aiMove(empty, 5, rng(2));
  assert.ok(col >= 0 && col < 7);
});

// A clock that moves one millisecond at each reading: searches end at the same node every run.
function fakeClock() { let t = 0; return () => ++t; }

// Positions from random games, each stopped while the game still runs.
function randomPositions(count, seed) {
  const r = rng(seed), out = [];
  while (out.length < count) {
    const s = C.create(r() < 0.5 ? 1 : 2);
    const stopAt = 4 + Math.floor(r() * 30);
    while (!s.winner && !s.draw && s.moves < stopAt) {
      const cols = [0, 1, 2, 3, 4, 5, 6].filter((c) => C.legal(s, c));
      C.drop(s, cols[Math.floor(r() * cols.length)]);
    }
    if (!s.winner && !s.draw) out.push(s);
  }
  return out;
}

test('the hardest level never misses a win in one, nor a block of the opponent\'s', () => {
  let wins = 0, blocks = 0;
  for (const s of randomPositions(300, 11)) {
    const col = C.bestMove(s, 20, { rng: rng(3), now: fakeClock() }).col;
    const mine = C.winningCols(s.board.slice(), s.turn), theirs = C.winningCols(s.board.slice(), 3 - s.turn);
    if (mine.length) { wins++; assert.ok(mine.includes(col), `takes its win: ${s.board.join('')}`); }
    else if (theirs.length) { blocks++; assert.ok(theirs.includes(col), `blocks: ${s.board.join('')}`); }
    else assert.ok(C.legal(s, col));
  }
  assert.ok(wins > 20 && blocks > 20, `the sample holds both kinds (${wins} wins, ${blocks} blocks)`);
});

test('the hardest level does not give the opponent a win on top of its own disc', () => {
  // Red to move. Yellow has three in the second row (cols 1-3) waiting on col 4 over an empty
  // cell: red playing col 4 would let yellow win there.
  const s = C.create(2);
  const rows = ['0000000', '0000000', '0000000', '0000000', '1222000', '1121020'];
  s.board = rows.join('').split('').map(Number);
  s.moves = 9; s.turn = 1;
  assert.deepStrictEqual([C.winningCols(s.board.slice(), 1).length, C.winningCols(s.board.slice(), 2).length], [0, 0]);
  const theirs = (col) => { const b = s.board.slice(); b[C.dropRow(b, col) * 7 + col] = 1; return C.winningCols(b, 2); };
  assert.deepStrictEqual(plain(theirs(4)), [4], 'the fixture: col 4 hands yellow a win');
  for (let seed = 1; seed <= 5; seed++) assert.notStrictEqual(C.bestMove(s, 20, { rng: rng(seed), now: fakeClock() }).col, 4);
});

test('the hardest level searches deeper with more time and stops at the deadline', () => {
  const s = play([3, 3, 2]);
  const short = C.bestMove(s, 5, { now: fakeClock(), rng: rng(1) });
  const long = C.bestMove(s, 200, { now: fakeClock(), rng: rng(1) });
  assert.ok(short.depth >= 1 && long.depth > short.depth, `${short.depth} < ${long.depth}`);
  assert.ok(C.legal(s, long.col));
  // A finished search of the whole game ends before the budget: five cells left.
  const end = play([0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 2, 3, 2, 3, 2, 3, 3, 2, 3, 2, 3, 2, 4, 5, 4, 5, 4, 5, 5, 4, 5, 4, 5, 4, 6]);
  const r = C.bestMove(end, 1e9, { now: fakeClock() });
  assert.ok(r.depth <= 5 && C.legal(end, r.col));
});

test('the levels differ in strength: hard beats easy, and medium beats easy more often than not', () => {
  function match(a, b, games, seed) {
    const r = rng(seed);
    let aWins = 0;
    for (let g = 0; g < games; g++) {
      const s = C.create(g % 2 ? 2 : 1); // a plays red, moving second in odd games
      while (!s.winner && !s.draw) {
        const level = s.turn === 1 ? a : b;
        C.drop(s, C.levelMove(s, level, r, fakeClock()));
      }
      if (s.winner === 1) aWins++;
    }
    return aWins;
  }
  assert.ok(match('hard', 'easy', 6, 5) >= 5);
  assert.ok(match('medium', 'easy', 6, 6) >= 4);
});

test('LAN messages: built as objects, read defensively', () => {
  assert.deepStrictEqual(plain(C.net.move(3, 5)), { t: 'move', col: 3, n: 5 });
  assert.deepStrictEqual(plain(C.net.read({ t: 'move', col: 3, n: 5 })), { t: 'move', col: 3, n: 5 });
  assert.strictEqual(C.net.read({ t: 'move', col: 9 }), null);
  assert.strictEqual(C.net.read({ t: 'move', col: '3' }), null);
  assert.strictEqual(C.net.read([1, 2]), null);
  assert.strictEqual(C.net.read('move'), null);
  assert.strictEqual(C.net.read({ t: 'nope' }), null);
  assert.deepStrictEqual(plain(C.net.read({ t: 'start', first: 2, round: 1 })), { t: 'start', first: 2, round: 1 });
  // hello, busy and bye are the shared lobby's (core/lan-session.js), read before the game's frames
  for (const t of ['hello', 'busy', 'bye']) assert.strictEqual(C.net.read({ t, v: 2, name: 'a' }), null, t);
});

test('LAN game: the host\'s game goes over exactly as it was; a board that cannot be is refused', () => {
  const s = play([3, 3, 4, 4, 0]);
  const sent = JSON.parse(JSON.stringify(C.net.game('0123abcdef', s, 3, [2, 1])));
  const got = C.net.read(sent);
  assert.deepStrictEqual(plain(got.state), plain(s));
  assert.deepStrictEqual([got.token, got.round, plain(got.score)], ['0123abcdef', 3, [2, 1]]);
  // A finished game stays finished, with its line.
  const won = play([0, 1, 0, 1, 0, 1, 0]);
  const back = C.net.read(JSON.parse(JSON.stringify(C.net.game('0123abcdef', won, 1, [0, 0])))).state;
  assert.deepStrictEqual([back.winner, plain(back.line)], [1, plain(won.line)]);
  const board = (changes) => { const b = s.board.slice(); Object.assign(b, changes); return b; };
  const bad = [
    { board: s.board.slice(0, 41) },
    { board: board({ 0: 1 }) },  // floats
    { board: board({ 41: 3 }) },
    { board: board({ 40: 1, 41: 1, 39: 1 }) },  // red three ahead
    { turn: 3 },
    { token: 'short' },
    { token: 42 },
  ];
  for (const change of bad) assert.strictEqual(C.net.read({ ...sent, ...change }), null, JSON.stringify(change));
  assert.deepStrictEqual(plain(C.net.read({ ...sent, round: -2, score: ['x', 4] })).score, [0, 4]);
  assert.strictEqual(C.net.read({ ...sent, round: -2 }).round, 1);
});
