// The LAN lobby around a real game of the page: what a host does from the link coming up to its
// answer to the guest's hello, and when it asks the app to tell its player of the guest.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { plain } = require('./_load');
const { hostWithGuest, lanPage } = require('./_page');

const hello = (game, name) => ({ t: 'hello', v: 2, name: name === undefined ? 'Ayşe' : name, game });

// Each game played by two: the host's first move, and the moves its "game" frame carries.
const GAMES = [
  {
    file: 'ui/game-memory.js', logic: 'games/memory-logic.js',
    move: (page) => page.game.flip(0),
    made: (frame) => frame.flips.length
  },
  {
    file: 'ui/game-reversi.js', logic: 'games/reversi-logic.js',
    move: (page) => page.game.place(page.logic.reversi.legalMoves(page.game.state().board, 1)[0]),
    made: (frame) => frame.moves
  }
];

for (const g of GAMES) {
  test(`${g.file}: a move the host makes before its guest's hello stays in the game it answers with`, () => {
    const page = hostWithGuest(g.file, g.logic);
    const dealt = plain(page.game.state());
    g.move(page);
    const moved = plain(page.game.state());
    assert.notDeepStrictEqual(moved, dealt, 'the host moved');
    const sentBefore = page.sent().length;
    page.event({ ev: 'msg', data: hello(page.id) });
    const frames = page.sent().slice(sentBefore).filter((f) => f.t === 'game');
    assert.strictEqual(frames.length, 1, 'the host answers the hello with its game');
    assert.deepStrictEqual(plain(page.game.state()), moved, 'the game dealt when the link came up goes on');
    assert.strictEqual(g.made(frames[0]), 1, 'the move reaches the guest');
  });
}

test('a host that waits for its guest to follow it, then hears the second hello, still deals once', () => {
  const page = hostWithGuest('ui/game-memory.js', 'games/memory-logic.js');
  page.game.flip(3);
  page.event({ ev: 'msg', data: hello('connect4') });  // the guest is in another game's lobby
  assert.deepStrictEqual(page.sent().filter((f) => f.t === 'game'), []);
  page.event({ ev: 'msg', data: hello('memory') });
  const frame = page.sent().find((f) => f.t === 'game');
  assert.deepStrictEqual(plain(frame.flips), [3]);
});

test('the host asks the app to tell its player of the guest only while out of sight or in another game, once a link', () => {
  const cases = [
    // document.hidden, the game the page shows, what the app is asked
    [true, 'memory', [{ player: 'Ayşe', game: 'memory' }]],
    [false, 'snake', [{ player: 'Ayşe', game: 'memory' }]],
    [true, 'snake', [{ player: 'Ayşe', game: 'memory' }]],
    [false, 'memory', []]
  ];
  for (const [hidden, shown, want] of cases) {
    const page = hostWithGuest('ui/game-memory.js', 'games/memory-logic.js');
    page.hidden = hidden;
    page.shown = shown;
    page.event({ ev: 'msg', data: hello('connect4') });
    page.event({ ev: 'msg', data: hello('memory') });  // the same guest, having followed: told once
    assert.deepStrictEqual(page.notices(), want, `hidden ${hidden}, showing ${shown}`);
  }
});

test('a guest with no name is told of as the page calls a guest; a long one is cut to the hello\'s 40 characters', () => {
  const cases = [['', 'lanGuest'], ['  ', 'lanGuest'], ['x'.repeat(60), 'x'.repeat(40)]];
  for (const [name, want] of cases) {
    const page = hostWithGuest('ui/game-reversi.js', 'games/reversi-logic.js');
    page.hidden = true;
    page.event({ ev: 'msg', data: hello('reversi', name) });
    assert.deepStrictEqual(page.notices(), [{ player: want, game: 'reversi' }], JSON.stringify(name));
  }
});

test('a guest that lost its host tries again after each failed join while the game is kept, without a toast each', async () => {
  const host = hostWithGuest('ui/game-reversi.js', 'games/reversi-logic.js');
  host.event({ ev: 'msg', data: hello('reversi') });
  const dealt = host.sent().find((f) => f.t === 'game');
  const guest = lanPage('ui/game-reversi.js', 'games/reversi-logic.js');
  guest.game.setMode('lan');
  guest.event({ ev: 'peers', list: ['Studio #12'] });
  guest.ui.lan.cmd('join', 'Studio #12');
  guest.event({ ev: 'connected', role: 'guest' });
  guest.event({ ev: 'msg', data: dealt });
  const joins = () => guest.posted.filter((p) => p.name === 'lan' && JSON.parse(p.body).cmd === 'join').length;
  guest.event({ ev: 'closed' });
  assert.deepStrictEqual(guest.toasts, ['lanLost']);
  guest.event({ ev: 'peers', list: ['Studio #12'] });
  assert.strictEqual(joins(), 2, 'joins again once the host is listed');
  guest.event({ ev: 'error', text: 'Could not connect to 192.168.1.20: Socket I/O timed out' });
  guest.event({ ev: 'closed' });
  await new Promise((resolve) => setTimeout(resolve, 2100));
  assert.strictEqual(joins(), 3, 'and again after the failed try');
  assert.deepStrictEqual(guest.toasts, ['lanLost']);
  guest.game.lanLobby.leave();
});
