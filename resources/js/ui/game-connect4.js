// Connect Four on the page: against the computer, on one screen, or over the LAN link with a lobby.
(function (root) {
  'use strict';
  var U = root.TembrixUI, C = root.TembrixGames.connect4, el = U.el, B = U.boardGame, pressed = B.pressed;
  var NET = C.net;

  function create(ctx) {
    // cursor: the keyboard's column (the focused one); hover: the pointer's, -1 when it is away.
    var t = ctx.t, mode = 'ai', s, cursor = 3, hover = -1, focusInside = false, busy = false, streak = 0;
    var level = C.LEVELS.indexOf(ctx.pref('connect4-level')) >= 0 ? ctx.pref('connect4-level') : 'medium';
    // The computer's move and the end panel wait on timers; a new game or mode drops them.
    var aiTimer = null, endTimer = null, heard = -1;
    // score: wins of [red (host), yellow (guest)].
    var net = B.match();
    var status = el('div', { class: 'c4-status' });
    var board = el('div', { class: 'c4board', role: 'group', 'aria-label': t('c4.board') });
    var live = el('div', { class: 'sr-only', 'aria-live': 'polite' });
    var play = el('div', { class: 'c4-play' }, [status, board, live]);
    ctx.root.appendChild(play);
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

    var modes = B.options(ctx, t('mode'), ['ai', 'local', 'lan'], function (m) { return t('mode.' + m); }, setMode);
    var levels = B.options(ctx, t('level'), C.LEVELS, function (lv) { return t('level.' + lv); }, setLevel);

    function setLevel(lv) {
      level = lv;
      ctx.setPref('connect4-level', lv);
      pressed(levels, lv);
      if (mode === 'ai') newGame(1);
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
      if (mode === 'lan') return lan.role() === 'host' ? 1 : 2;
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
      if (mode === 'lan' && lan.lost()) return lan.who();
      if (mode === 'lan') {
        var who = lan.who() + B.scoreText(net, lan.role() === 'host');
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
        opts.extra = [B.leaveButton(lan, t)];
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
      if (B.rematch(net)) newGame(net.round % 2 ? 1 : 2);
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
      if (m === 'lan') { lan.enter(); return; }
      lan.exit();
      newGame(1);
    }

    // The shared lobby runs the link; the board plays the frames of the game itself.
    var lan = U.lanLobby.create(ctx, {
      id: 'connect4', play: play,
      active: function () { return mode === 'lan'; },
      setLan: function () { setMode('lan'); },
      fresh: function () { net = B.match(); newGame(1); },
      frame: function (tok) { return NET.game(tok, s, net.round, net.score); },
      read: NET.read,
      take: function (m) { net.round = m.round; net.score = m.score.slice(); s = m.state; busy = false; },
      keepData: function () { return B.keep(net); },
      restore: function (d) { B.restore(net, d); },
      paint: function () { paint(); },
      onFrame: function (m) {
        if (m.t === 'move' && !myTurn() && (m.n < 0 || m.n === s.moves) && C.legal(s, m.col)) { C.drop(s, m.col); paint(); ended(); }
        if (m.t === 'again') { B.theyAsked(net, t); maybeRematch(); }
      }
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
      state: function () { return s; }, setMode: setMode, lanLobby: lan, setLevel: setLevel, paint: paint, drop: drop,
      busy: function () { return busy; }
    };
    return api;
  }

  U.games.connect4 = { id: 'connect4', color: '#14a3c7', glyph: 'gconnect4', create: create, lan: true };
})(window);
