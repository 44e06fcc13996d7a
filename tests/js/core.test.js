// Page core without DOM: the best-scores record, bridge message bodies, UTF-8 byte text, sign-in text, lobby, languages.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, plain, byteChars } = require('./_load');

const T = load('core/text.js', 'core/record.js', 'core/messages.js', 'core/auth.js', 'core/lobby.js', 'core/i18n.js',
  'core/lan-session.js').Tembrix;
const R = T.record;

test('record: survives missing, empty and strange window.__best', () => {
  const empty = { v: 1, best: {}, prefs: { theme: 'system' } };
  for (const v of [undefined, null, {}, [], 42, 'x', true, '{bad json', [1, 2], { prefs: 'dark' }, { best: [1] }]) {
    assert.deepStrictEqual(plain(R.normalize(v)), empty, JSON.stringify(v));
  }
});

test('record: reads the old flat shape and drops invalid scores', () => {
  const r = R.normalize({ '2048': 512, snake: 90, junk: 'a', 'BAD KEY': 3, neg: -1, inf: 1e400, theme: 'dark' });
  assert.deepStrictEqual(plain(r), { v: 1, best: { '2048': 512, snake: 90 }, prefs: { theme: 'dark' } });
  const s = R.normalize('{"best":{"memory":14},"prefs":{"theme":"light","game":"memory"}}');
  assert.deepStrictEqual(plain(s), { v: 1, best: { memory: 14 }, prefs: { theme: 'light', game: 'memory' } });
  assert.strictEqual(R.normalize({ prefs: { theme: 'Dark' } }).prefs.theme, 'system');
});

test('record: merge prefers the local copy, keeps the better scores; reset gives empty', () => {
  const injected = { best: { '2048': 100, 'mines-easy': 50 }, prefs: { theme: 'dark' } };
  const stored = JSON.stringify({ v: 1, best: { '2048': 80, 'mines-easy': 40, snake: 20 }, prefs: { theme: 'light' } });
  const m = R.merge(injected, stored);
  assert.deepStrictEqual(plain(m.best), { '2048': 100, 'mines-easy': 40, snake: 20 });
  assert.strictEqual(m.prefs.theme, 'light');
  assert.strictEqual(R.merge(injected, null).prefs.theme, 'dark');
  // after the high-score reset: window.__best = {} and no local copy
  assert.deepStrictEqual(plain(R.merge({}, null)), { v: 1, best: {}, prefs: { theme: 'system' } });
  assert.deepStrictEqual(plain(R.merge(undefined, 'garbage')).best, {});
});

test('record: keeps unfinished games and the Minesweeper level, only while there are any', () => {
  const game = { board: [2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4], score: 4, moves: 1, keep: false };
  const r = R.normalize({ best: {}, prefs: { 'mines-level': 'expert' }, saved: { '2048': game } });
  assert.deepStrictEqual(plain(r), { v: 1, best: {}, prefs: { theme: 'system', 'mines-level': 'expert' }, saved: { '2048': game } });
  assert.deepStrictEqual(plain(R.normalize(R.serialize(r))), plain(r), 'round-trips');
  R.setSaved(r, '2048', null);
  assert.deepStrictEqual(plain(r), { v: 1, best: {}, prefs: { theme: 'system', 'mines-level': 'expert' } });
  for (const saved of [[game], 'x', { 'BAD KEY': game }, { '2048': 5 }, { '2048': { board: 'x'.repeat(5000) } }]) {
    assert.strictEqual(R.normalize({ best: {}, saved }).saved, undefined, JSON.stringify(saved).slice(0, 60));
  }
  assert.strictEqual(R.normalize({ prefs: { 'mines-level': 'NOT A LEVEL' } }).prefs['mines-level'], undefined);
  // the page's own copy is the newest: a game it finished (and forgot) is not brought back
  const injected = { best: {}, saved: { '2048': game } };
  assert.strictEqual(R.merge(injected, JSON.stringify({ best: {} })).saved, undefined);
  assert.deepStrictEqual(plain(R.merge(injected, null).saved), { '2048': game });
});

test('record: submit keeps bests (lower is better for times and moves)', () => {
  const r = R.empty();
  assert.ok(R.submit(r, '2048', 300));
  assert.ok(!R.submit(r, '2048', 200));
  assert.ok(R.submit(r, '2048', 400));
  assert.ok(R.submit(r, 'mines-easy', 60));
  assert.ok(R.submit(r, 'mines-easy', 45));
  assert.ok(!R.submit(r, 'mines-easy', 70));
  assert.ok(R.submit(r, 'memory', 18));
  assert.ok(!R.submit(r, 'memory', NaN));
  assert.deepStrictEqual(plain(r.best), { '2048': 400, 'mines-easy': 45, memory: 18 });
});

test('record: "store" body is the whole record as JSON text with prefs', () => {
  const r = R.empty();
  R.submit(r, 'snake', 70);
  assert.strictEqual(R.setTheme(r, 'dark'), 'dark');
  assert.strictEqual(R.setTheme(r, 'purple'), 'system');
  R.setTheme(r, 'light');
  const body = R.serialize(r);
  assert.strictEqual(typeof body, 'string');
  const back = JSON.parse(body);
  assert.deepStrictEqual(back, { v: 1, best: { snake: 70 }, prefs: { theme: 'light' } });
  assert.deepStrictEqual(plain(R.normalize(body)), back, 'round-trips');
});

test('messages: card, lan, open and theme bodies', () => {
  const png = 'data:image/png;base64,iVBORw0KGgo=';
  assert.deepStrictEqual(JSON.parse(T.messages.card('copy', png, '2048')), { how: 'copy', data: png, name: '2048' });
  assert.strictEqual(JSON.parse(T.messages.card('x', png, 'Yılan')).how, 'save');
  assert.strictEqual(T.messages.card('copy', 'data:text/plain,hi', 'a'), null);
  assert.deepStrictEqual(JSON.parse(T.messages.lan('host')), { cmd: 'host' });
  assert.deepStrictEqual(JSON.parse(T.messages.lan('browse')), { cmd: 'browse' });
  assert.deepStrictEqual(JSON.parse(T.messages.lan('join', 'Studio #7')), { cmd: 'join', name: 'Studio #7' });
  assert.deepStrictEqual(JSON.parse(T.messages.lan('send', { t: 'move', col: 2, n: 1 })), { cmd: 'send', data: { t: 'move', col: 2, n: 1 } });
  assert.deepStrictEqual(JSON.parse(T.messages.lan('send', [1, 2])), { cmd: 'send', data: [1, 2] });
  assert.strictEqual(T.messages.lan('send', 5), null, 'bare values are never sent');
  assert.deepStrictEqual(JSON.parse(T.messages.lan('leave')), { cmd: 'leave' });
  assert.strictEqual(T.messages.lan('rm'), null);
  assert.strictEqual(T.messages.openUrl('https://example.org/a'), 'https://example.org/a');
  assert.strictEqual(T.messages.openUrl('javascript:alert(1)'), null);
  assert.strictEqual(T.messages.openUrl('file:///etc/passwd'), null);
  assert.strictEqual(T.messages.theme('dark'), 'dark');
  assert.strictEqual(T.messages.theme(null), 'system');
  // "notify": the guest's name on one line and a game played over the LAN; nothing else
  assert.deepStrictEqual(JSON.parse(T.messages.notify(' Ayşe\n Yılmaz ', 'memory')), { player: 'Ayşe Yılmaz', game: 'memory' });
  assert.strictEqual(JSON.parse(T.messages.notify('x'.repeat(50), 'reversi')).player, 'x'.repeat(39) + '\u2026');
  for (const [player, game] of [['Ayşe', 'snake'], ['Ayşe', ''], ['Ayşe', 'toString'], ['  ', 'connect4'], [null, 'connect4']]) {
    assert.strictEqual(T.messages.notify(player, game), null, `${player} ${game}`);
  }
});

test('text: UTF-8 byte chars become text; other text is left alone', () => {
  assert.strictEqual(T.text.fromByteChars(byteChars('Çağrı’nın Mac #7')), 'Çağrı’nın Mac #7');
  assert.strictEqual(T.text.fromByteChars('Çağrı'), 'Çağrı', 'already text');
  assert.strictEqual(T.text.fromByteChars('caf\u00e9'), 'caf\u00e9', 'not UTF-8: unchanged');
  assert.strictEqual(T.text.fromByteChars('plain'), 'plain');
  const ev = JSON.parse(byteChars(JSON.stringify({ ev: 'peers', list: ['Ayşe #3', 'Bob #4'] })));
  assert.deepStrictEqual(plain(T.text.deepFromByteChars(ev)), { ev: 'peers', list: ['Ayşe #3', 'Bob #4'] });
  assert.strictEqual(T.text.clip('abcdef', 4), 'abc\u2026');
});

test('auth: user or error from any callback text, never throwing', () => {
  assert.deepStrictEqual(plain(T.auth.parse('tembrix://auth?user=ali&token=x')), { user: 'ali', error: null });
  assert.deepStrictEqual(plain(T.auth.parse(byteChars('tembrix://auth?name=Gül%20Şen'))), { user: 'Gül Şen', error: null });
  assert.deepStrictEqual(plain(T.auth.parse(byteChars('tembrix://auth#name=Gülşen'))), { user: 'Gülşen', error: null });
  assert.deepStrictEqual(plain(T.auth.parse('tembrix://auth?error=access_denied')), { user: null, error: 'access_denied' });
  assert.deepStrictEqual(plain(T.auth.parse('tembrix://x?error=a&error_description=It%27s+%22bad%22')), { user: null, error: 'It\'s "bad"' });
  for (const weird of ['', '%%%', 'tembrix://?=&&=', '<img src=x onerror=alert(1)>', '\u0000\u00ff\u00fe', null, undefined, 42, 'x?name=%E0%A4%A']) {
    assert.doesNotThrow(() => T.auth.parse(weird));
  }
});

test('lobby: events drive the state; byte-char names are decoded', () => {
  const L = T.lobby;
  let s = L.create();
  s = L.intent(s, 'host');
  assert.strictEqual(s.phase, 'starting');
  s = L.reduce(s, JSON.parse(byteChars(JSON.stringify({ ev: 'hosting', name: 'Çınar #5' }))));
  assert.strictEqual(s.phase, 'hosting');
  assert.strictEqual(s.myName, 'Çınar #5');
  s = L.reduce(s, { ev: 'connected', role: 'host' });
  assert.deepStrictEqual([s.phase, s.role], ['connected', 'host']);
  s = L.reduce(s, { ev: 'closed' });
  assert.strictEqual(s.phase, 'hosting', 'the host keeps advertising');

  let g = L.reduce(L.create(), { ev: 'peers', list: ['A #1', 5, 'B #2'] });
  assert.deepStrictEqual(plain(g.peers), ['A #1', 'B #2']);
  g = L.intent(g, 'join', 'B #2');
  g = L.reduce(g, { ev: 'connected', role: 'guest' });
  assert.deepStrictEqual([g.phase, g.role, g.peer], ['connected', 'guest', 'B #2']);
  g = L.reduce(g, JSON.parse(byteChars(JSON.stringify({ ev: 'error', text: 'Eş bulunamadı' }))));
  assert.deepStrictEqual(plain(g.errors), ['Eş bulunamadı']);
  for (let i = 0; i < 10; i++) g = L.reduce(g, { ev: 'error', text: 'e' + i });
  assert.strictEqual(g.errors.length, 4);
  assert.doesNotThrow(() => L.reduce(g, null));
  assert.doesNotThrow(() => L.reduce(g, { ev: 'peers', list: 'x' }));
});

test('lobby: the player\'s name is what they typed, else the computer\'s name from the last hosting', () => {
  const L = T.lobby;
  let s = L.reduce(L.intent(L.create(), 'host'), { ev: 'hosting', name: 'Studio #7' });
  s = L.intent(s, 'leave');
  assert.deepStrictEqual([s.myName, s.known], ['', 'Studio #7'], 'known after leaving');
  const cases = [
    ['Ayşe', 'Studio #7', 'Ayşe'],
    ['  Ayşe   Yılmaz ', '', 'Ayşe Yılmaz'],
    ['', 'Studio #7', 'Studio'],
    ['   ', 'Mac #42', 'Mac'],
    [undefined, 'Room #5 #12', 'Room #5'],
    ['', '', ''],
    [42, undefined, ''],
    ['x'.repeat(60), '', 'x'.repeat(39) + '\u2026'],
  ];
  for (const [typed, known, name] of cases) assert.strictEqual(L.playerName(typed, known), name, JSON.stringify([typed, known]));
});

test('record: the typed LAN name is kept with the prefs', () => {
  assert.strictEqual(T.record.normalize({ prefs: { lanName: 'Ayşe' } }).prefs.lanName, 'Ayşe');
  assert.strictEqual(T.record.normalize({ prefs: { lanName: 7 } }).prefs.lanName, undefined);
  assert.strictEqual(T.record.normalize({ prefs: { lanName: '' } }).prefs.lanName, undefined);
});

test('languages: Turkish for tr*, English otherwise; every key in both', () => {
  assert.strictEqual(T.i18n.pick('tr-TR'), 'tr');
  assert.strictEqual(T.i18n.pick('tr'), 'tr');
  assert.strictEqual(T.i18n.pick('en-US'), 'en');
  assert.strictEqual(T.i18n.pick(''), 'en');
  assert.strictEqual(T.i18n.pick(undefined, ['tr-TR']), 'tr');
  const en = Object.keys(T.i18n.STRINGS.en).sort();
  const tr = Object.keys(T.i18n.STRINGS.tr).sort();
  assert.deepStrictEqual(tr, en);
  const t = T.i18n.make('tr').t;
  assert.strictEqual(t('signedInAs', 'Ayşe'), 'Ayşe olarak giriş yapıldı');
  assert.strictEqual(t('name.snake'), 'Yılan');
});
