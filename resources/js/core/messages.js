// Builds the bodies of the bridge messages the page posts. No DOM.
(function (root) {
  'use strict';
  var T = root.Tembrix = root.Tembrix || {};
  var LAN_CMDS = ['host', 'browse', 'join', 'send', 'leave'];

  // "card": JSON text of { how: "copy" | "save", data: PNG data URL, name }.
  function card(how, dataUrl, name) {
    if (typeof dataUrl !== 'string' || dataUrl.indexOf('data:image/png;base64,') !== 0) return null;
    return JSON.stringify({ how: how === 'copy' ? 'copy' : 'save', data: dataUrl, name: String(name || '') });
  }

  // "lan": JSON text of { cmd, name?, data? }; data must be an object or an array.
  function lan(cmd, arg) {
    if (LAN_CMDS.indexOf(cmd) < 0) return null;
    var body = { cmd: cmd };
    if (cmd === 'join') body.name = String(arg == null ? '' : arg);
    if (cmd === 'send') {
      if (arg === null || typeof arg !== 'object') return null;
      body.data = arg;
    }
    return JSON.stringify(body);
  }

  // "open": only absolute https URLs.
  function openUrl(url) {
    return typeof url === 'string' && /^https:\/\/[^\s/]+/.test(url) ? url : null;
  }

  function theme(t) { return t === 'light' || t === 'dark' ? t : 'system'; }

  // "notify": JSON text of { player, game }: the guest's name (one line, as long as a hello's)
  // and the LAN game it came to play (core/lan-session.js); the app words the notification itself.
  function notify(player, game) {
    var S = T.lanSession;
    if (S.GAMES.indexOf(game) < 0) return null;
    var name = T.text.clip(String(player == null ? '' : player).replace(/\s+/g, ' '), S.NAME_MAX);
    return name ? JSON.stringify({ player: name, game: game }) : null;
  }

  T.messages = { card: card, lan: lan, openUrl: openUrl, theme: theme, notify: notify, LAN_CMDS: LAN_CMDS };
})(typeof window !== 'undefined' ? window : globalThis);
