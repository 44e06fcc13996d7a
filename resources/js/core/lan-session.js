// What the pages of a LAN link say to each other before and around a game, for every game played
// over it: the hello (the player's name, the page's version, the game the host picked, and a
// returning guest's token), "busy" and "bye", and the game kept over a dropped link. No DOM.
(function (root) {
  'use strict';
  var T = root.Tembrix = root.Tembrix || {};

  // The page's protocol version, in every hello; pages of another version do not play together.
  // 1: the first pages, whose hello always said 1. 2: hello carries the player's name and, from a
  // guest coming back, the game's token; "busy", "game" and "bye". The game a hello names is an
  // addition a page of version 2 ignores: one that names none plays Connect Four.
  var VERSION = 2;
  var NAME_MAX = 40;
  var TOKEN_RE = /^[0-9a-f]{8,64}$/;
  // The games that can be played over the link, and the one a hello that names none means.
  var GAMES = ['connect4', 'memory', 'reversi'];
  var DEFAULT_GAME = 'connect4';
  // How long a game is kept for the other player after the link dropped without a "bye".
  var LOST_MS = 120000;

  function hello(name, game, token, version) {
    var m = { t: 'hello', v: version || VERSION, name: String(name || '').slice(0, NAME_MAX) };
    // Pages from before the game pick read the hello as they always did and ignore this.
    m.game = String(game || DEFAULT_GAME);
    if (token) m.token = String(token);
    return m;
  }
  function bye() { return { t: 'bye' }; }

  // The frames every game shares, checked; null for any other.
  function read(d) {
    if (!d || typeof d !== 'object' || Array.isArray(d)) return null;
    switch (d.t) {
      case 'hello':
        return {
          t: 'hello', v: typeof d.v === 'number' && Math.floor(d.v) === d.v && d.v > 0 ? d.v : 1,
          name: typeof d.name === 'string' ? d.name.slice(0, NAME_MAX) : '',
          token: typeof d.token === 'string' && TOKEN_RE.test(d.token) ? d.token : '',
          game: d.game === undefined ? DEFAULT_GAME : GAMES.indexOf(d.game) >= 0 ? d.game : '',
          named: d.game !== undefined
        };
      // Written by a host's native side to one who connects while it has a guest, before it closes.
      case 'busy': return { t: 'busy' };
      case 'bye': return { t: 'bye' };
      default: return null;
    }
  }

  // What a page playing `game` as `role` does with the other side's hello (read above):
  // 'version': another version, or a game this page does not know: end the link with a notice;
  // 'switch': a guest whose host picked another game opens that game;
  // 'wait': a host whose guest is still in another game waits for the hello that follows the switch;
  // 'answer': a host answers with the game; 'name': a guest just learns the host's name.
  function onHello(game, role, m) {
    if (m.v !== VERSION || !m.game) return 'version';
    if (m.game !== game) {
      if (role === 'guest') return 'switch';
      // a page from before the game pick always plays Connect Four: it cannot follow
      return m.named ? 'wait' : 'version';
    }
    return role === 'host' ? 'answer' : 'name';
  }

  // Whether a host, hearing the hello of a guest that came to play `game`, has the app tell its
  // player: only while the page is out of sight, or shows another game than that one.
  function tellHost(pageHidden, shownGame, game) { return !!pageHidden || shownGame !== game; }

  // A token that names one game both sides play, from random bytes.
  function token(bytes) {
    return Array.prototype.map.call(bytes, function (b) { return (b + 256).toString(16).slice(1); }).join('');
  }

  // The game kept after a drop: the link's role, the other side's service, its name and what the
  // game keeps of its own (`data`); `back(lost, m)`: the returning guest's hello brings its token.
  function keep(tok, role, service, name, data) {
    return { token: tok, role: role, service: service, name: name, data: data };
  }
  function back(lost, m) { return !!(lost && m && m.token && m.token === lost.token); }
  // The service a guest that lost its host joins again, once listed; '' while there is none.
  function rejoinTarget(lost, st) {
    if (!lost || lost.role !== 'guest' || st.phase === 'connected' || st.joining) return '';
    return st.peers.indexOf(lost.service) >= 0 ? lost.service : '';
  }

  T.lanSession = {
    VERSION: VERSION, NAME_MAX: NAME_MAX, TOKEN_RE: TOKEN_RE, GAMES: GAMES, DEFAULT_GAME: DEFAULT_GAME,
    LOST_MS: LOST_MS, hello: hello, bye: bye, read: read, onHello: onHello, tellHost: tellHost, token: token, keep: keep,
    back: back, rejoinTarget: rejoinTarget
  };
})(typeof window !== 'undefined' ? window : globalThis);
