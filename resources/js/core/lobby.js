// LAN lobby state, driven by the native side's LAN events. No DOM.
// State: { phase: idle | hosting | browsing | connected, myName, known, peers, role, peer, errors }.
// known: the computer's name as the last "hosting" gave it, kept after leaving.
(function (root) {
  'use strict';
  var T = root.Tembrix = root.Tembrix || {};
  var MAX_ERRORS = 4;

  function create() {
    return { phase: 'idle', myName: '', known: '', peers: [], role: '', peer: '', joining: '', errors: [] };
  }

  function clone(s) {
    return {
      phase: s.phase, myName: s.myName, known: s.known, peers: s.peers.slice(), role: s.role, peer: s.peer,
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
        if (s.myName) s.known = s.myName;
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

  var NAME_MAX = 40;

  // The name a player goes by in the hello: what they typed in the lobby, else the computer's
  // name from "hosting" without the " #NN" that tells instances apart; '' when neither is known.
  function playerName(typed, known) {
    var name = typeof typed === 'string' ? typed.replace(/\s+/g, ' ').trim() : '';
    if (!name && typeof known === 'string') name = known.replace(/ #\d+$/, '').trim();
    return T.text.clip(name, NAME_MAX);
  }

  T.lobby = { create: create, reduce: reduce, intent: intent, playerName: playerName, NAME_MAX: NAME_MAX };
})(typeof window !== 'undefined' ? window : globalThis);
