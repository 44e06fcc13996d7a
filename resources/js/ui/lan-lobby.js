// The LAN lobby every two-player game shares: the player's name, hosting, the players on the
// network, the game the host picks, and the link's life around a game (the hello, another version,
// "busy", "bye", a game kept over a drop and picked up again). A game gives it hooks:
//   id, play (its board element, shown while connected), active() (in its LAN mode), setLan(),
//   fresh() (a new LAN game), frame(token) (the host's "game" frame), read(data) (its own frames,
//   checked, or null), take(m) (the guest takes the host's "game"), onFrame(m) (its other frames),
//   keepData() / restore(data) (what it keeps over a drop), paint().
(function (root) {
  'use strict';
  var U = root.TembrixUI, T = root.Tembrix, S = T.lanSession, el = U.el;
  // The game whose lobby or board the link belongs to; only its lobby reacts to the link.
  var owner = '';

  function lanGames() {
    return S.GAMES.filter(function (id) { return U.games[id] && U.games[id].lan; });
  }

  function create(ctx, game) {
    var t = ctx.t;
    // role and service: the link's, kept after it ends; peerName: the other side's, from its hello.
    var link = { role: '', service: '', peerName: '' };
    // The lobby's notice: why the last link ended, when this page ended it itself. `ending`: this
    // page has ended the link, so a "closed" already on its way says nothing more.
    var lobbyNote = '', ending = false, token = '', lost = null, byeHeard = false;
    // This link's: the host dealt its game already (when the link came up), and its player has
    // been told of the guest.
    var dealt = false, told = false;
    var lobby = el('div', { class: 'lobby', hidden: true });

    // The player's name for the hello, remembered; kept out of the parts rebuilt at every LAN event,
    // so that typing goes on undisturbed.
    var nameInput = el('input', {
      type: 'text', class: 'lobby-name', maxlength: String(T.lobby.NAME_MAX), autocomplete: 'off',
      'aria-label': t('lanYourName')
    });
    // Typing is not a game or menu shortcut.
    nameInput.addEventListener('keydown', function (e) {
      e.stopPropagation();
      if (e.key === 'Enter') nameInput.blur();
    });
    nameInput.addEventListener('change', function () {
      nameInput.value = T.lobby.playerName(nameInput.value, '');
      U.store.setPref('lanName', nameInput.value);
    });
    var you = el('label', { class: 'lobby-card lobby-you' }, [el('span', { text: t('lanYourName') }), nameInput]);
    var lobbyBody = el('div');
    lobby.appendChild(you);
    lobby.appendChild(lobbyBody);
    ctx.root.appendChild(lobby);

    function mine() { return owner === game.id && game.active(); }

    // The host's pick: the game of the lobby shown is the one played; another opens that game's lobby.
    function picker(disabled) {
      var games = lanGames();
      if (games.length < 2) return null;
      return el('div', { class: 'lobby-pick' }, [
        el('span', { class: 'muted', text: t('lobby.game') }),
        el('div', { class: 'seg', role: 'group', 'aria-label': t('lobby.game') }, games.map(function (id) {
          return el('button', {
            'data-value': id, 'aria-pressed': String(id === game.id), text: t('name.' + id), disabled: disabled,
            onclick: function () { if (id !== game.id) pick(id); }
          });
        }))
      ]);
    }

    function render() {
      lobbyBody.textContent = '';
      you.hidden = !U.lan.available();
      if (document.activeElement !== nameInput) nameInput.value = U.store.get().prefs.lanName || '';
      nameInput.placeholder = T.lobby.playerName('', U.lan.state().known) || t('lanYourName');
      if (!U.lan.available()) {
        lobbyBody.appendChild(el('div', { class: 'lobby-card' }, [el('p', { class: 'muted', text: t('lanNeedsApp') })]));
        return;
      }
      var st = U.lan.state();
      var line = st.phase === 'starting' ? t('lanStarting') : st.phase === 'hosting' ? t('lanHosting', st.myName) :
        st.joining ? t('lanJoining', st.joining) : t('lanSearching');
      var hosting = st.phase === 'hosting' || st.phase === 'starting';
      var peers = el('ul', { class: 'peers' });
      st.peers.forEach(function (name) {
        peers.appendChild(el('li', {}, [
          el('span', { class: 'peer-name', text: name }),
          el('button', { class: 'btn primary', disabled: !!st.joining, onclick: function () { U.lan.cmd('join', name); } }, [t('lanJoin')])
        ]));
      });
      if (!st.peers.length) peers.appendChild(el('li', { class: 'muted', text: t('lanNoPeers') }));
      lobbyBody.appendChild(el('div', { class: 'lobby-card' }, [
        picker(!!st.joining),
        el('div', { class: 'lobby-status' + (hosting ? ' live' : '') }, [el('span', { class: 'dot' }), el('span', { text: line })]),
        lobbyNote ? el('p', { class: 'lobby-note', role: 'status', text: lobbyNote }) : null,
        el('div', { class: 'lobby-actions' }, [
          el('button', { class: 'btn primary', disabled: hosting, onclick: function () { U.lan.cmd('host'); } }, [t('lanHost')]),
          el('button', { class: 'btn', disabled: !hosting && !st.joining, onclick: function () { leave(); U.lan.cmd('browse'); } }, [t('lanLeave')])
        ]),
        el('h4', { text: t('lanPeers') }), peers,
        st.errors.length ? el('ul', { class: 'errors', role: 'alert' }, st.errors.map(function (e) { return el('li', { text: e }); })) : null
      ]));
    }

    function showBoard() { game.play.hidden = false; lobby.hidden = true; ctx.clearVeil(); game.paint(); }
    function showLobby() { game.play.hidden = true; lobby.hidden = false; ctx.clearVeil(); render(); ctx.refresh(); }

    // Entering the game's LAN mode: its board while connected, else its lobby, looking for hosts.
    function enter() {
      owner = game.id;
      if (U.lan.state().phase === 'connected') { showBoard(); return; }
      showLobby();
      if (U.lan.available()) U.lan.cmd('browse');
    }
    // Leaving LAN mode for another mode of the same game: the link goes with it when it is this
    // game's (a game opened while another holds the link leaves that alone).
    function exit() {
      if (owner === game.id && U.lan.state().phase !== 'idle' && U.lan.available()) { leave(); owner = ''; }
      game.play.hidden = false; lobby.hidden = true;
    }

    function pick(id) {
      U.shell.open(id);
      var other = U.shell.current();
      if (other && other.setMode) other.setMode('lan');
    }

    // This page ends the link and says why (in a toast and in the lobby): a host goes on hosting.
    function endLink(text) {
      lobbyNote = text;
      ending = true;
      root.toast(text);
      forget();
      if (U.lan.state().role === 'host') { U.lan.send(S.bye()); U.lan.cmd('host'); }
      else { leave(); U.lan.cmd('browse'); }
      if (game.active()) showLobby();
    }

    function forget() {
      if (!lost) return;
      clearTimeout(lost.timer);
      lost = null;
    }

    // Leaving on purpose: the other side hears "bye" first and does not wait for a return.
    function leave() {
      if (U.lan.state().phase === 'connected') U.lan.send(S.bye());
      forget();
      token = '';
      U.lan.cmd('leave');
    }

    function dropped() {
      lost = S.keep(token, link.role, link.service,
        link.peerName || (link.role === 'host' ? t('lanGuest') : t('lanHostName')), game.keepData());
      lost.timer = setTimeout(function () {
        lost = null;
        token = '';
        if (game.active() && U.lan.state().phase !== 'connected') { root.toast(t('lanClosed')); showLobby(); }
      }, S.LOST_MS);
      root.toast(t('lanLost', lost.name));
      showBoard();
      rejoin();
    }

    // A guest whose host is listed again joins it again.
    function rejoin() {
      var to = S.rejoinTarget(lost, U.lan.state());
      if (to) U.lan.cmd('join', to);
    }

    // The host answers its guest's hello with the game: the one kept, when the guest brings back its
    // token, else a new one.
    function answerHello(m) {
      if (S.back(lost, m)) {
        game.restore(lost.data);
        root.toast(t('lanBack', link.peerName || lost.name));
      } else {
        var bytes = new Uint8Array(8);
        root.crypto.getRandomValues(bytes);
        token = S.token(bytes);
        // The game dealt when the link came up is the one played: a move made since then stays.
        if (!dealt) game.fresh();
      }
      dealt = true;
      forget();
      U.lan.send(game.frame(token));
      game.paint();
    }

    function takeGame(m) {
      if (lost && lost.token === m.token) root.toast(t('lanBack', link.peerName || lost.name));
      forget();
      token = m.token;
      ctx.clearVeil();
      game.take(m);
      game.paint();
    }

    function connected(st) {
      link = { role: st.role, service: st.role === 'guest' ? st.peer : '', peerName: st.role === 'guest' ? st.peer : '' };
      lobbyNote = '';
      ending = false;
      byeHeard = false;
      told = false;
      var name = T.lobby.playerName(U.store.get().prefs.lanName, st.known);
      U.lan.send(S.hello(name, game.id, st.role === 'guest' && lost ? lost.token : ''));
      if (!game.active()) game.setLan();
      showBoard();
      // The board waits for the game the host gives (the guest) or for the guest's hello (a host
      // keeping a game); otherwise a new one starts at once.
      dealt = !lost;
      if (dealt) game.fresh(); else game.paint();
    }

    // The host's player hears of its guest once a link, through the app, while the page is out
    // of sight or shows another game.
    function tellPlayer() {
      if (told) return;
      told = true;
      if (!S.tellHost(document.hidden, U.shell.currentId(), game.id)) return;
      var body = T.messages.notify(link.peerName || t('lanGuest'), game.id);
      if (body) U.native.post('notify', body);
    }

    function message(payload, st) {
      var m = S.read(payload);
      if (m && m.t === 'busy') { endLink(t('lanBusy', st.peer || t('lanHostName'))); return; }
      if (m && m.t === 'bye') { byeHeard = true; return; }
      if (m && m.t === 'hello') {
        var action = S.onHello(game.id, link.role, m);
        if (action === 'version') { endLink(t('lanVersion')); return; }
        if (m.name) link.peerName = T.text.clip(m.name, S.NAME_MAX);
        if (link.role === 'host') tellPlayer();
        if (action === 'switch') { adoptIn(m.game, m); return; }
        if (action === 'answer') answerHello(m); else game.paint();
        return;
      }
      var g = game.read(payload);
      if (!g) return;
      if (g.t === 'game') { if (link.role === 'guest') takeGame(g); return; }
      game.onFrame(g);
    }

    // The guest follows its host into the game it picked: that game's lobby takes the link over.
    function adoptIn(id, m) {
      U.shell.open(id);
      var other = U.shell.current();
      if (other && other.lanLobby) other.lanLobby.adopt(m, link.peerName);
    }
    function adopt(m, peerName) {
      owner = game.id;
      game.setLan();
      connected(U.lan.state());
      if (peerName) link.peerName = peerName;
      message(m, U.lan.state());
    }

    U.lan.on(function (kind, payload, st) {
      if (owner !== game.id) return;
      if (kind === 'connected') { connected(st); return; }
      if (!game.active()) return;
      if (kind === 'msg') { message(payload, st); return; }
      if (kind === 'closed') {
        if (ending) { ending = false; return; }
        // A try to join again that failed, or a link that ended before the game came back: the
        // game stays kept for the time it was given, and the next try comes.
        if (lost) return;
        if (!byeHeard && token) { dropped(); return; }
        token = '';
        root.toast(t('lanClosed'));
        showLobby();
        return;
      }
      // A guest waiting for its host tries again every few seconds while the host is out of
      // reach: the board already says it waits, so those tries fail without a toast each.
      if (kind === 'error' && !(lost && lost.role === 'guest')) root.toast(payload);
      if (kind === 'peers' || kind === 'error') setTimeout(rejoin, kind === 'error' ? 2000 : 0);
      if (!lobby.hidden) render();
    });

    // The line a board shows above itself: who plays whom, or that the other side is gone.
    function who() {
      if (lost) return t('lanLost', lost.name);
      var st = U.lan.state();
      return st.role === 'host' ? t('lanConnectedHost', link.peerName || t('lanGuest'))
        : t('lanConnectedGuest', link.peerName || st.peer || t('lanHostName'));
    }

    return {
      el: lobby, enter: enter, exit: exit, leave: leave, showLobby: showLobby, showBoard: showBoard, adopt: adopt,
      who: who, mine: mine,
      role: function () { return link.role || U.lan.state().role; },
      token: function () { return token; },
      peerName: function () { return link.peerName || (link.role === 'host' ? t('lanGuest') : t('lanHostName')); },
      lost: function () { return !!lost; },
      connected: function () { return U.lan.state().phase === 'connected'; },
      shown: function () { return !lobby.hidden; }
    };
  }

  U.lanLobby = { create: create, games: lanGames };
})(window);
