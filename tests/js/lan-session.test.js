// The frames every LAN game shares and what a page does with the other side's hello.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, plain } = require('./_load');

const S = load('core/text.js', 'core/lan-session.js').Tembrix.lanSession;
// The hello of the pages from before the game pick: no game in it.
const earlierHello = (name) => ({ t: 'hello', v: 2, name });

test('the hello names the game; a hello without one (a page from before the pick) means Connect Four', () => {
  const h = plain(S.hello('Ayşe', 'reversi', '0123abcd'));
  assert.deepStrictEqual(h, { t: 'hello', v: S.VERSION, name: 'Ayşe', game: 'reversi', token: '0123abcd' });
  // the same version as the pages before: their hello and this one are read alike by both
  assert.strictEqual(S.VERSION, 2);
  const cases = [
    [S.hello('a', 'memory'), { game: 'memory', named: true }],
    [S.hello('a', 'connect4'), { game: 'connect4', named: true }],
    [earlierHello('a'), { game: 'connect4', named: false }],          // the earlier pages' hello
    [{ t: 'hello', v: 2, name: 'a', game: 'chess' }, { game: '', named: true }],
    [{ t: 'hello', v: 2, name: 'a', game: 7 }, { game: '', named: true }]
  ];
  for (const [sent, want] of cases) {
    const m = S.read(JSON.parse(JSON.stringify(sent)));
    assert.deepStrictEqual({ game: m.game, named: m.named }, want, JSON.stringify(sent));
  }
  // what an earlier page reads of the new hello: the same fields, as it always read them
  const sent = JSON.parse(JSON.stringify(S.hello('Ayşe', 'memory', '0123abcd')));
  assert.deepStrictEqual([sent.t, sent.v, sent.name, sent.token], ['hello', 2, 'Ayşe', '0123abcd']);
});

test('what a page does with the other side\'s hello, by game and role', () => {
  const hello = (game, extra) => S.read({ ...S.hello('x', game), ...extra });
  const oldHello = S.read(earlierHello('x'));
  const cases = [
    ['connect4', 'host', hello('connect4'), 'answer'],
    ['connect4', 'guest', hello('connect4'), 'name'],
    ['connect4', 'host', oldHello, 'answer'],               // an earlier guest still plays Connect Four
    ['connect4', 'guest', oldHello, 'name'],
    ['memory', 'guest', oldHello, 'switch'],                // an earlier host plays Connect Four: follow it
    ['memory', 'host', oldHello, 'version'],                // an earlier guest cannot follow to Memory
    ['memory', 'guest', hello('reversi'), 'switch'],
    ['reversi', 'host', hello('connect4'), 'wait'],          // the guest follows, then says hello again
    ['reversi', 'host', hello('chess'), 'version'],
    ['connect4', 'host', hello('connect4', { v: 1 }), 'version'],
    ['memory', 'guest', hello('memory', { v: 3 }), 'version']
  ];
  for (const [game, role, m, want] of cases) assert.strictEqual(S.onHello(game, role, m), want, `${game} ${role} ${JSON.stringify(m)}`);
});

test('hello: carries the name and this page\'s version; what a peer says is read as sent or as version 1', () => {
  assert.ok(S.VERSION > 1, 'the first pages always said 1, whatever they were');
  assert.strictEqual(S.hello('x'.repeat(100), 'connect4').name.length, 40);
  // a hello that names no game (the earlier pages') plays Connect Four
  const read = (v, name, token) => ({ t: 'hello', v, name, token, game: 'connect4', named: false });
  const cases = [
    [{ t: 'hello', v: S.VERSION, name: 'Ayşe' }, read(S.VERSION, 'Ayşe', '')],
    [{ t: 'hello', v: 1, name: '' }, read(1, '', '')],  // what the first pages sent
    [{ t: 'hello', name: 42 }, read(1, '', '')],
    [{ t: 'hello', v: 3.5, name: 'a' }, read(1, 'a', '')],
    [{ t: 'hello', v: '2', name: 'a' }, read(1, 'a', '')],
    [{ t: 'hello', v: 7, name: 'y'.repeat(80) }, read(7, 'y'.repeat(40), '')],
    [{ t: 'hello', v: 2, name: 'a', token: '0123abcd' }, read(2, 'a', '0123abcd')],
    [{ t: 'hello', v: 2, name: 'a', token: 'no token!' }, read(2, 'a', '')],
  ];
  for (const [sent, want] of cases) assert.deepStrictEqual(plain(S.read(sent)), want, JSON.stringify(sent));
  // The frame on the wire keeps the fields the first pages read.
  assert.deepStrictEqual(Object.keys(S.hello('a', 'connect4')).sort(), ['game', 'name', 't', 'v']);
  assert.strictEqual(S.hello('a', 'connect4', '0123abcd').token, '0123abcd');
});

test('busy and bye are read; other frames are left to the game', () => {
  assert.deepStrictEqual(plain(S.read({ t: 'busy' })), { t: 'busy' });
  assert.deepStrictEqual(plain(S.bye()), { t: 'bye' });
  for (const d of [{ t: 'move', col: 1 }, null, [1], 'hello', { t: 'game' }]) assert.strictEqual(S.read(d), null);
});

test('a kept game is picked up by its own token only; a guest joins its host again once listed', () => {
  const tok = S.token([0, 15, 255, 16, 1, 2, 3, 4]);
  assert.strictEqual(tok, '000fff1001020304');
  assert.ok(S.TOKEN_RE.test(tok));
  const lost = S.keep(tok, 'guest', 'Alpha', 'Alpha', { round: 2 });
  assert.ok(S.back(lost, S.read(S.hello('a', 'connect4', tok))));
  assert.ok(!S.back(lost, S.read(S.hello('a', 'connect4', 'ffffffffffffffff'))));
  assert.ok(!S.back(lost, S.read(S.hello('a', 'connect4'))));
  assert.ok(!S.back(null, S.read(S.hello('a', 'connect4', tok))));
  const st = (over) => ({ phase: 'browsing', joining: '', peers: ['Alpha', 'Bravo'], ...over });
  assert.strictEqual(S.rejoinTarget(lost, st()), 'Alpha');
  assert.strictEqual(S.rejoinTarget(lost, st({ peers: ['Bravo'] })), '');
  assert.strictEqual(S.rejoinTarget(lost, st({ joining: 'Alpha' })), '');
  assert.strictEqual(S.rejoinTarget(lost, st({ phase: 'connected' })), '');
  assert.strictEqual(S.rejoinTarget({ ...lost, role: 'host' }, st()), '');
});

test('a host has its player told of a guest only while its page is out of sight or shows another game', () => {
  const cases = [
    [true, 'memory', 'memory', true],
    [false, 'snake', 'memory', true],
    [false, null, 'reversi', true],
    [true, 'connect4', 'reversi', true],
    [false, 'memory', 'memory', false]
  ];
  for (const [hidden, shown, game, want] of cases) assert.strictEqual(S.tellHost(hidden, shown, game), want, `${hidden} ${shown} ${game}`);
});
