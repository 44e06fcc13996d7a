// LAN link on the page side: sends "lan" commands, receives window.__lan events, keeps the lobby state.
(function (root) {
  'use strict';
  var U = root.TembrixUI = root.TembrixUI || {};
  var T = root.Tembrix;
  var state = T.lobby.create();
  var listeners = [];

  function notify(kind, payload) {
    listeners.slice().forEach(function (fn) {
      try { fn(kind, payload, state); } catch (e) { if (root.console) console.error(e); }
    });
  }

  root.__lan = function (ev) {
    if (!ev || typeof ev !== 'object') return;
    if (ev.ev === 'msg') { notify('msg', T.text.deepFromByteChars(ev.data)); return; }
    state = T.lobby.reduce(state, ev);
    notify(String(ev.ev), ev.ev === 'error' ? state.errors[state.errors.length - 1] : null);
  };

  function cmd(c, arg) {
    var body = T.messages.lan(c, arg);
    if (!body || !U.native.post('lan', body)) return false;
    state = T.lobby.intent(state, c, arg);
    notify('intent:' + c, null);
    return true;
  }

  U.lan = {
    available: function () { return U.native.has('lan'); },
    state: function () { return state; },
    cmd: cmd,
    send: function (data) { return cmd('send', data); },
    on: function (fn) { listeners.push(fn); return function () { listeners = listeners.filter(function (f) { return f !== fn; }); }; }
  };
})(window);
