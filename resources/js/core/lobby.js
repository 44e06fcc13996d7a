// LAN lobby state, driven by the native side's LAN events. No DOM.
// State: { phase: idle | hosting | browsing | connected, myName, peers, role, peer, errors }.
(function (root) {
  'use strict';
  var T = root.Tembrix = root.Tembrix || {};
  var MAX_ERRORS = 4;

  function create() {
    return { phase: 'idle', myName: '', peers: [], role: '', peer: '', joining: '', errors: [] };
  }

  function clone(s) {
    return {
      phase: s.phase, myName: s.myName, peers: s.peers.slice(), role: s.role, peer: s.peer,
      joining: s.joining, errors: s.errors.slice()
    };
  }

  // Page-side intents (what the user asked for) before the native answer arrives.
  function intent(state, cmd, name) {
    var s = clone(state);
    if (cmd === 'host') { s.phase = 'starting'; s.role = ''; s.peer = ''; s.joining = ''; }
    if (cmd === 'browse' && s.phase === 'idle') s.phase = 'browsing';
    if (cmd === 'join') { s.joining = String(name || ''); }
    if (cmd === 'leave') { s.phase = 'idle'; s.role = ''; s.peer = ''; s.joining = ''; s.myName = ''; }
    return s;
  }

  // ev: the event object as given to window.__lan. Strings arrive as UTF-8 byte chars.
  function reduce(state, rawEv) {
    var s = clone(state);
    if (!rawEv || typeof rawEv !== 'object') return s;
    var ev = T.text.deepFromByteChars(rawEv);
    switch (ev.ev) {
      case 'hosting':
        s.phase = s.phase === 'connected' ? s.phase : 'hosting';
        s.myName = typeof ev.name === 'string' ? T.text.clip(ev.name, 64) : '';
        break;
      case 'peers':
        s.peers = Array.isArray(ev.list)
          ? ev.list.filter(function (n) { return typeof n === 'string'; }).map(function (n) { return n; })
          : [];
        if (s.phase === 'idle') s.phase = 'browsing';
        break;
      case 'connected':
        s.phase = 'connected';
        s.role = ev.role === 'host' ? 'host' : 'guest';
        if (s.role === 'guest') s.peer = s.joining;
        s.joining = '';
        break;
      case 'closed':
        s.phase = s.myName && s.role === 'host' ? 'hosting' : 'browsing';
        s.role = ''; s.peer = ''; s.joining = '';
        break;
      case 'error':
        s.errors.push(T.text.clip(typeof ev.text === 'string' ? ev.text : '?', 140));
        if (s.errors.length > MAX_ERRORS) s.errors.shift();
        if (s.phase === 'starting') s.phase = 'idle';
        s.joining = '';
        break;
      default:
        break;
    }
    return s;
  }

  T.lobby = { create: create, reduce: reduce, intent: intent };
})(typeof window !== 'undefined' ? window : globalThis);
