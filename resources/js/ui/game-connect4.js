// Connect Four on the page: against the computer, on one screen, or over the LAN link with a lobby.
(function (root) {
  'use strict';
  var U = root.TembrixUI, C = root.TembrixGames.connect4, el = U.el;
  var NET = C.net;

  function create(ctx) {
    // cursor: the keyboard's column (the focused one); hover: the pointer's, -1 when it is away.
    var t = ctx.t, mode = 'ai', s, cursor = 3, hover = -1, focusInside = false, busy = false, streak = 0;
    var level = C.LEVELS.indexOf(ctx.pref('connect4-level')) >= 0 ? ctx.pref('connect4-level') : 'medium';
    // The computer's move and the end panel wait on timers; a new game or mode drops them.
    var aiTimer = null, endTimer = null, heard = -1;
    // role and service: the link's, kept after it ends; score: wins of [red (host), yellow (guest)].
    var net = { round: 1, meAgain: false, themAgain: false, peerName: '', role: '', service: '', score: [0, 0] };
    // The lobby's notice: why the last link ended, when this page ended it itself. `ending`: this
    // page has ended the link, so a "closed" already on its way says nothing more.
    var lobbyNote = '', ending = false;
    var status = el('div', { class: 'c4-status' });
    var board = el('div', { class: 'c4board', role: 'group', 'aria-label': t('c4.board') });
    var live = el('div', { class: 'sr-only', 'aria-live': 'polite' });
    var play = el('div', { class: 'c4-play' }, [status, board, live]);
    var lobby = el('div', { class: 'lobby', hidden: true });
    ctx.root.appendChild(play);
    ctx.root.appendChild(lobby);
    // Each column is a button holding its six holes; holes[row * COLS + col].
    var holes = [], columns = [];
    for (var c = 0; c < C.COLS; c++) {
      var colButton = el('button', { class: 'c4col', 'data-c': String(c), tabindex: '-1' });
      columns.push(colButton); board.appendChild(colButton);
    }
    for (var i = 0; i < C.ROWS * C.COLS; i++) {
      var h = el('span', { class: 'hole', 'aria-hidden': 'true' }, [el('span', { class: 'disc' })]);
      holes.push(h); columns[i % C.COLS].appendChild(h);
    }

    var modes = el('div', { class: 'seg', role: 'group', 'aria-label': t('mode') }, ['ai', 'local', 'lan'].map(function (m) {
      return el('button', { 'data-value': m, text: t('mode.' + m), onclick: function () { setMode(m); } });
    }));
    ctx.toolbar.appendChild(modes);
    var levels = el('div', { class: 'seg', role: 'group', 'aria-label': t('level') }, C.LEVELS.map(function (lv) {
      return el('button', { 'data-value': lv, text: t('level.' + lv), onclick: function () { setLevel(lv); } });
    }));
    ctx.toolbar.appendChild(levels);

    function setLevel(lv) {
      level = lv;
      ctx.setPref('connect4-level', lv);
      pressed(levels, lv);
      if (mode === 'ai') newGame(1);
    }
    function pressed(group, value) {
      Array.prototype.forEach.call(group.children, function (b) { b.setAttribute('aria-pressed', String(b.dataset.value === value)); });
    }
    function cancelPending() {
      if (aiTimer) clearTimeout(aiTimer);
      if (endTimer) clearTimeout(endTimer);
      aiTimer = endTimer = null;
      busy = false;
    }
    function say(text) { live.textContent = text; }

    // ---------- whose piece is mine ----------
    function myColor() {
      if (mode === 'ai') return 1;
      if (mode === 'lan') return net.role === 'host' ? 1 : 2;
      return s.turn;
    }
    function myTurn() { return !s.winner && !s.draw && (mode === 'local' || s.turn === myColor()); }

    function paint() {
      // where the disc would land: the pointed or else the focused column, on the player's turn
      var aim = hover >= 0 ? hover : focusInside ? cursor : -1;
      var landing = aim >= 0 && myTurn() && !busy && C.legal(s, aim) ? C.dropRow(s.board, aim) * C.COLS + aim : -1;
      s.board.forEach(function (v, idx) {
        var hole = holes[idx];
        hole.className = 'hole' + (v ? ' p' + v : '') + (s.line.indexOf(idx) >= 0 ? ' win' : '') +
          (idx === s.last ? ' last' : '') + (idx === landing ? ' land' : '');
      });
      columns.forEach(function (b, col) {
        var free = C.dropRow(s.board, col) + 1;
        b.setAttribute('aria-label', free ? t('c4.column', col + 1, free) : t('c4.columnFull', col + 1));
        b.tabIndex = col === cursor ? 0 : -1;
        b.classList.toggle('aim', col === aim && landing >= 0);
      });
      board.classList.toggle('yellow-turn', s.turn === 2);
      status.textContent = statusText();
      status.className = 'c4-status turn' + s.turn;
      if (heard !== s.moves) announce();
      ctx.refresh();
    }

    // Each move, whose turn it is and the end, for screen readers.
    function announce() {
      heard = s.moves;
      var parts = [];
      if (s.last >= 0 && s.moves) {
        var piece = s.board[s.last], col = s.last % C.COLS + 1;
        var key = mode === 'local' ? (piece === 1 ? 'c4.redPlayed' : 'c4.yellowPlayed')
          : piece === myColor() ? 'c4.youPlayed' : mode === 'ai' ? 'c4.computerPlayed' : 'c4.opponentPlayed';
        parts.push(t(key, col));
      } else parts.push(t('newGame'));
      parts.push(s.winner || s.draw ? endTitle() : statusText());
      if (mode === 'ai' && s.winner === myColor()) parts.push(t('streakIs', streak + 1));
      say(parts.join('. '));
    }

    function endTitle() {
      if (mode === 'local') return s.draw ? t('draw') : s.winner === 1 ? t('redWins') : t('yellowWins');
      return s.draw ? t('draw') : s.winner === myColor() ? t('youWin') : t('youLose');
    }

    function statusText() {
      if (mode === 'lan' && lost) return t('lanLost', lost.name);
      if (mode === 'lan') {
        var st = U.lan.state();
        var who = st.role === 'host' ? t('lanConnectedHost', net.peerName || t('lanGuest')) : t('lanConnectedGuest', net.peerName || st.peer || t('lanHostName'));
        if (net.score[0] || net.score[1]) who += ' \u00b7 ' + net.score[net.role === 'host' ? 0 : 1] + '\u2013' + net.score[net.role === 'host' ? 1 : 0];
        if (s.winner || s.draw) return who;
        return who + ' \u00b7 ' + (myTurn() ? t('yourTurn') : t('theirTurn'));
      }
      if (s.winner) return s.winner === 1 ? t('redWins') : t('yellowWins');
      if (s.draw) return t('draw');
      if (mode === 'ai') return s.turn !== myColor() ? t('aiThinking') : t('yourTurn');
      return s.turn === 1 ? t('redTurn') : t('yellowTurn');
    }

    function newGame(first) {
      cancelPending();
      s = C.create(first || 1);
      heard = -1;
      ctx.clearVeil();
      paint();
      if (mode === 'ai' && s.turn === 2) aiTurn();
    }

    function ended() {
      if (!s.winner && !s.draw) return false;
      var title = endTitle(), value = null;
      // only games against the computer make its streak
      if (mode === 'ai') {
        if (s.winner === myColor()) { streak++; value = streak; ctx.submit('connect4', streak); } else if (!s.draw) streak = 0;
      }
      if (mode === 'lan' && s.winner) net.score[s.winner - 1]++;
      var opts = { title: title, again: again, label: t('wins'), value: value, best: value ? ctx.fmtBest('connect4') : null };
      if (mode === 'lan') {
        opts.againLabel = 'lanRematch';
        opts.extra = [el('button', { class: 'btn', onclick: function () { leaveLink(); showLobby(); } }, [t('lanLeave')])];
      }
      endTimer = setTimeout(function () { endTimer = null; if (s.winner || s.draw) ctx.end(opts); }, 500);
      return true;
    }

    function again() {
      if (mode !== 'lan') { newGame(s.turn === 1 && s.winner === 1 ? 2 : 1); return; }
      net.meAgain = true;
      U.lan.send(NET.again());
      maybeRematch();
      if (!(s.winner || s.draw)) return;
      status.textContent = t('lanWaitRematch');
    }

    function maybeRematch() {
      if (net.meAgain && net.themAgain) {
        net.meAgain = net.themAgain = false;
        net.round++;
        newGame(net.round % 2 ? 1 : 2);
      }
    }

    function drop(col) {
      if (mode === 'lan' && U.lan.state().phase !== 'connected') return;
      if (busy || !myTurn() || !C.legal(s, col)) return;
      var n = s.moves;
      C.drop(s, col);
      if (mode === 'lan') U.lan.send(NET.move(col, n));
      paint();
      if (ended()) return;
      if (mode === 'ai') aiTurn();
    }

    function aiTurn() {
      busy = true; paint();
      var game = s;
      aiTimer = setTimeout(function () {
        aiTimer = null;
        if (game !== s || mode !== 'ai' || s.winner || s.draw) { busy = false; return; }
        C.drop(s, C.levelMove(s, level));
        busy = false;
        paint(); ended();
      }, level === 'hard' ? 250 : 380);
    }

    // ---------- LAN ----------
    function setMode(m) {
      cancelPending();
      mode = m;
      pressed(modes, m);
      levels.hidden = m !== 'ai';
      if (m === 'lan') {
        if (U.lan.state().phase === 'connected') { showBoard(); return; }
        showLobby();
        if (U.lan.available()) U.lan.cmd('browse');
        return;
      }
      if (U.lan.state().phase !== 'idle' && U.lan.available()) leaveLink();
      showBoard();
      newGame(1);
    }

    function showBoard() { play.hidden = false; lobby.hidden = true; ctx.clearVeil(); paint(); }
    function showLobby() { play.hidden = true; lobby.hidden = false; ctx.clearVeil(); renderLobby(); ctx.refresh(); }

    // The player's name for the hello, remembered; kept out of the parts rebuilt at every LAN event,
    // so that typing goes on undisturbed.
    var nameInput = el('input', {
      type: 'text', class: 'lobby-name', maxlength: String(root.Tembrix.lobby.NAME_MAX), autocomplete: 'off',
      'aria-label': t('lanYourName')
    });
    // Typing is not a game or menu shortcut.
    nameInput.addEventListener('keydown', function (e) {
      e.stopPropagation();
      if (e.key === 'Enter') nameInput.blur();
    });
    nameInput.addEventListener('change', function () {
      nameInput.value = root.Tembrix.lobby.playerName(nameInput.value, '');
      U.store.setPref('lanName', nameInput.value);
    });
    var you = el('label', { class: 'lobby-card lobby-you' }, [el('span', { text: t('lanYourName') }), nameInput]);
    var lobbyBody = el('div');
    lobby.appendChild(you);
    lobby.appendChild(lobbyBody);

    function renderLobby() {
      lobbyBody.textContent = '';
      you.hidden = !U.lan.available();
      if (document.activeElement !== nameInput) nameInput.value = U.store.get().prefs.lanName || '';
      nameInput.placeholder = root.Tembrix.lobby.playerName('', U.lan.state().known) || t('lanYourName');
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
        el('div', { class: 'lobby-status' + (hosting ? ' live' : '') }, [el('span', { class: 'dot' }), el('span', { text: line })]),
        lobbyNote ? el('p', { class: 'lobby-note', role: 'status', text: lobbyNote }) : null,
        el('div', { class: 'lobby-actions' }, [
          el('button', { class: 'btn primary', disabled: hosting, onclick: function () { U.lan.cmd('host'); } }, [t('lanHost')]),
          el('button', { class: 'btn', disabled: !hosting && !st.joining, onclick: function () { leaveLink(); U.lan.cmd('browse'); } }, [t('lanLeave')])
        ]),
        el('h4', { text: t('lanPeers') }), peers,
        st.errors.length ? el('ul', { class: 'errors', role: 'alert' }, st.errors.map(function (e) { return el('li', { text: e }); })) : null
      ]));
    }

    // This page ends the link and says why (in a toast and in the lobby): a host goes on hosting.
    function endLink(text) {
      lobbyNote = text;
      ending = true;
      root.toast(text);
      forget();
      if (U.lan.state().role === 'host') { U.lan.send(NET.bye()); U.lan.cmd('host'); }
      else { leaveLink(); U.lan.cmd('browse'); }
      if (mode === 'lan') showLobby();
    }

    // ---------- a game kept over a drop ----------
    // token: names the game both sides play (given by the host). lost: the game kept after the
    // link dropped without a "bye", for LOST_MS: { token, name, role, service, round, score, timer };
    // the board stays as it was. The same guest (its hello brings the token back) picks it up again.
    var LOST_MS = 120000;
    var token = '', lost = null, byeHeard = false;

    function newToken() {
      var bytes = new Uint8Array(8);
      root.crypto.getRandomValues(bytes);
      return Array.prototype.map.call(bytes, function (b) { return (b + 256).toString(16).slice(1); }).join('');
    }

    function forget() {
      if (!lost) return;
      clearTimeout(lost.timer);
      lost = null;
    }

    // Leaving on purpose: the other side hears "bye" first and does not wait for a return.
    function leaveLink() {
      if (U.lan.state().phase === 'connected') U.lan.send(NET.bye());
      forget();
      token = '';
      U.lan.cmd('leave');
    }

    function dropped() {
      lost = {
        token: token, role: net.role, service: net.service, round: net.round, score: net.score.slice(),
        name: net.peerName || (net.role === 'host' ? t('lanGuest') : t('lanHostName'))
      };
      lost.timer = setTimeout(function () {
        lost = null;
        token = '';
        if (mode === 'lan' && U.lan.state().phase !== 'connected') { root.toast(t('lanClosed')); showLobby(); }
      }, LOST_MS);
      root.toast(t('lanLost', lost.name));
      showBoard();
      rejoin();
    }

    // A guest whose host is listed again joins it again.
    function rejoin() {
      var st = U.lan.state();
      if (!lost || lost.role !== 'guest' || st.phase === 'connected' || st.joining) return;
      if (st.peers.indexOf(lost.service) >= 0) U.lan.cmd('join', lost.service);
    }

    // The host answers its guest's hello with the game: the one kept, when the guest brings back its
    // token, else a new one.
    function answerHello(m) {
      var back = lost && m.token && m.token === lost.token;
      if (back) {
        net.round = lost.round;
        net.score = lost.score.slice();
        root.toast(t('lanBack', net.peerName || lost.name));
      } else {
        token = newToken();
        newGame(1);
      }
      forget();
      U.lan.send(NET.game(token, s, net.round, net.score));
      paint();
    }

    function takeGame(m) {
      var back = lost && lost.token === m.token;
      if (back) root.toast(t('lanBack', net.peerName || lost.name));
      forget();
      token = m.token;
      net.round = m.round;
      net.score = m.score.slice();
      s = m.state;
      busy = false;
      ctx.clearVeil();
      paint();
    }

    U.lan.on(function (kind, payload, st) {
      if (kind === 'connected') {
        net = {
          round: 1, meAgain: false, themAgain: false, peerName: st.role === 'guest' ? st.peer : '', role: st.role,
          service: st.role === 'guest' ? st.peer : '', score: [0, 0]
        };
        lobbyNote = '';
        ending = false;
        byeHeard = false;
        var name = root.Tembrix.lobby.playerName(U.store.get().prefs.lanName, st.known);
        U.lan.send(NET.hello(name, 0, st.role === 'guest' && lost ? lost.token : ''));
        if (mode !== 'lan') setMode('lan');
        showBoard();
        // The board waits for the game the host gives (the guest) or for the guest's hello (a host
        // keeping a game); otherwise a new one starts at once.
        if (!lost) newGame(1); else paint();
        return;
      }
      if (kind === 'msg') {
        var m = NET.read(payload);
        if (!m || mode !== 'lan') return;
        if (m.t === 'busy') { endLink(t('lanBusy', st.peer || t('lanHostName'))); return; }
        if (m.t === 'bye') { byeHeard = true; return; }
        if (m.t === 'hello') {
          if (m.v !== NET.VERSION) { endLink(t('lanVersion')); return; }
          if (m.name) net.peerName = root.Tembrix.text.clip(m.name, 40);
          if (net.role === 'host') answerHello(m); else paint();
          return;
        }
        if (m.t === 'game') { if (net.role === 'guest') takeGame(m); return; }
        if (m.t === 'move' && !myTurn() && (m.n < 0 || m.n === s.moves) && C.legal(s, m.col)) { C.drop(s, m.col); paint(); ended(); }
        if (m.t === 'again') { net.themAgain = true; if (!net.meAgain) root.toast(t('lanWantsRematch')); maybeRematch(); }
        return;
      }
      if (kind === 'closed') {
        if (ending) { ending = false; return; }
        if (mode !== 'lan') return;
        if (!byeHeard && token) { dropped(); return; }
        token = '';
        root.toast(t('lanClosed'));
        showLobby();
        return;
      }
      if (kind === 'error') root.toast(payload);
      if (kind === 'peers' || kind === 'error') setTimeout(rejoin, kind === 'error' ? 2000 : 0);
      if (mode === 'lan' && !lobby.hidden) renderLobby();
    });

    board.addEventListener('click', function (e) {
      var col = e.target.closest('.c4col'); if (col) { cursor = +col.dataset.c; drop(cursor); }
    });
    board.addEventListener('mousemove', function (e) {
      var col = e.target.closest('.c4col');
      if (col && +col.dataset.c !== hover) { hover = +col.dataset.c; paint(); }
    });
    board.addEventListener('mouseleave', function () { if (hover >= 0) { hover = -1; paint(); } });
    board.addEventListener('focusin', function (e) {
      var col = e.target.closest('.c4col'); if (col) { cursor = +col.dataset.c; focusInside = true; paint(); }
    });
    board.addEventListener('focusout', function (e) { if (!board.contains(e.relatedTarget)) { focusInside = false; paint(); } });

    function moveCursor(to) {
      cursor = Math.max(0, Math.min(C.COLS - 1, to));
      hover = -1;
      paint();
      if (columns[cursor] !== document.activeElement) columns[cursor].focus();
    }

    s = C.create(1);
    pressed(levels, level);
    setMode('ai');
    var api = {
      stats: function () {
        return [{ label: t('wins'), value: streak }, { label: t('best'), value: ctx.fmtBest('connect4') }];
      },
      onKey: function (e) {
        if (e.key === 'n' || e.key === 'N') { api.newGame(); return true; }
        if (!play.hidden) {
          if (e.key === 'ArrowLeft') { moveCursor(cursor - 1); return true; }
          if (e.key === 'ArrowRight') { moveCursor(cursor + 1); return true; }
          if (e.key === 'Home') { moveCursor(0); return true; }
          if (e.key === 'End') { moveCursor(C.COLS - 1); return true; }
          if (e.key === ' ' || e.key === 'Enter' || e.key === 'ArrowDown') { drop(cursor); return true; }
          var n = parseInt(e.key, 10);
          if (n >= 1 && n <= 7) { moveCursor(n - 1); drop(cursor); return true; }
        }
        return false;
      },
      newGame: function () { if (mode === 'lan') { if (s.winner || s.draw) again(); return; } newGame(1); },
      pause: function () {},
      focusBoard: function () { if (!play.hidden) moveCursor(cursor); },
      state: function () { return s; }, setMode: setMode, setLevel: setLevel, paint: paint, drop: drop,
      busy: function () { return busy; }
    };
    return api;
  }

  U.games.connect4 = { id: 'connect4', color: '#14a3c7', glyph: 'gconnect4', create: create };
})(window);
