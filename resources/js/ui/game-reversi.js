// Reversi on the page: against the computer, on one screen, or over the LAN through the shared lobby.
// The board is a grid of rows of cells, each named with what lies there and where; the arrow keys
// move the focused cell, Enter or Space places a disc there.
(function (root) {
  'use strict';
  var U = root.TembrixUI, R = root.TembrixGames.reversi, el = U.el, B = U.boardGame, pressed = B.pressed;
  var NET = R.net, N = R.N;
  var MOVES = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  var COLS = 'abcdefgh';

  function create(ctx) {
    var t = ctx.t, mode = 'ai', s, cursor = 19, busy = false, streak = 0, aiTimer = null, endTimer = null, heard = -1;
    var level = R.LEVELS.indexOf(ctx.pref('reversi-level')) >= 0 ? ctx.pref('reversi-level') : 'medium';
    // score: wins of [black (host), white (guest)] over the LAN.
    var net = B.match();
    var status = el('div', { class: 'rv-status' });
    var board = el('div', { class: 'rvboard', role: 'grid', 'aria-label': t('rv.board') });
    var live = el('div', { class: 'sr-only', 'aria-live': 'polite' });
    var play = el('div', { class: 'rv-play' }, [status, board, live]);
    ctx.root.appendChild(play);
    var cells = [];
    for (var y = 0; y < N; y++) {
      var row = el('div', { class: 'rvrow', role: 'row' });
      for (var x = 0; x < N; x++) {
        var c = el('div', { class: 'rvcell', role: 'gridcell', tabindex: '-1', 'data-i': String(y * N + x) }, [el('span', { class: 'disc' })]);
        cells.push(c); row.appendChild(c);
      }
      board.appendChild(row);
    }

    var modes = B.options(ctx, t('mode'), ['ai', 'local', 'lan'], function (m) { return t('mode.' + m); }, setMode);
    var levels = B.options(ctx, t('level'), R.LEVELS, function (lv) { return t('level.' + lv); }, setLevel);

    function setLevel(lv) {
      level = lv;
      ctx.setPref('reversi-level', lv);
      pressed(levels, lv);
      if (mode === 'ai') newGame();
    }
    function cancelPending() {
      if (aiTimer) clearTimeout(aiTimer);
      if (endTimer) clearTimeout(endTimer);
      aiTimer = endTimer = null;
      busy = false;
    }
    function say(text) { live.textContent = text; }
    function where(i) { return COLS.charAt(i % N) + (Math.floor(i / N) + 1); }
    function colour(p) { return p === 1 ? t('rv.black') : t('rv.white'); }

    // Black is the computer's opponent and the host.
    function myColor() {
      if (mode === 'ai') return 1;
      if (mode === 'lan') return lan.role() === 'host' ? 1 : 2;
      return s.turn;
    }
    function myTurn() { return !s.over && (mode === 'local' || s.turn === myColor()); }

    function cellName(i, legal) {
      var v = s.board[i], pos = where(i);
      if (v) return t('rv.cell', colour(v), pos);
      return legal ? t('rv.cellMove', pos) : t('rv.cellEmpty', pos);
    }

    function paint() {
      var legal = myTurn() && !busy ? R.legalMoves(s.board, s.turn) : [];
      s.board.forEach(function (v, i) {
        var cell = cells[i], isLegal = legal.indexOf(i) >= 0;
        cell.className = 'rvcell' + (v ? ' p' + v : '') + (isLegal ? ' legal' : '') + (i === s.last ? ' last' : '');
        cell.tabIndex = i === cursor ? 0 : -1;
        var name = cellName(i, isLegal);
        if (cell.getAttribute('aria-label') !== name) cell.setAttribute('aria-label', name);
      });
      board.classList.toggle('white-turn', s.turn === 2);
      status.textContent = statusText();
      status.className = 'rv-status turn' + s.turn;
      if (heard !== s.moves) announce();
      ctx.refresh();
    }

    function countLine() {
      var c = R.counts(s.board);
      return t('rv.counts', c[1], c[2]);
    }

    // Each move with its count of turned discs, a pass, whose turn it is and the end, for screen readers.
    function announce() {
      heard = s.moves;
      var parts = [];
      if (s.last >= 0 && s.moves) {
        var piece = s.board[s.last];
        var who = mode === 'local' ? colour(piece) : piece === myColor() ? t('you') : mode === 'ai' ? t('computer') : t('opponent');
        parts.push(t('rv.played', who, where(s.last), lastTurned));
      } else parts.push(t('newGame'));
      if (s.passed) parts.push(t('rv.passes', colour(s.passed)));
      parts.push(countLine());
      parts.push(s.over ? endTitle() : turnText());
      say(parts.join('. '));
    }
    var lastTurned = 0;

    function endTitle() {
      var w = R.winner(s);
      if (mode === 'local') return w === 0 ? t('draw') : w === 1 ? t('rv.blackWins') : t('rv.whiteWins');
      return w === 0 ? t('draw') : w === myColor() ? t('youWin') : t('youLose');
    }
    function turnText() {
      if (mode === 'local') return s.turn === 1 ? t('rv.blackTurn') : t('rv.whiteTurn');
      if (mode === 'ai') return s.turn !== myColor() ? t('aiThinking') : t('yourTurn');
      return myTurn() ? t('yourTurn') : t('theirTurn');
    }

    function statusText() {
      var line = countLine() + ' \u00b7 ' + (s.over ? endTitle() : turnText());
      if (mode !== 'lan') return line;
      if (lan.lost()) return lan.who();
      return lan.who() + B.scoreText(net, lan.role() === 'host') + ' \u00b7 ' + line;
    }

    function newGame() {
      cancelPending();
      s = R.create();
      heard = -1;
      lastTurned = 0;
      ctx.clearVeil();
      paint();
    }

    function ended() {
      if (!s.over) return false;
      var w = R.winner(s), value = null;
      // only games against the computer make its streak
      if (mode === 'ai') {
        if (w === myColor()) { streak++; value = streak; ctx.submit('reversi', streak); } else if (w) streak = 0;
      }
      if (mode === 'lan' && w) net.score[w - 1]++;
      var opts = { title: endTitle(), again: again, label: t('wins'), value: value, best: value ? ctx.fmtBest('reversi') : null };
      if (mode === 'lan') {
        opts.againLabel = 'lanRematch';
        opts.extra = [B.leaveButton(lan, t)];
      }
      endTimer = setTimeout(function () { endTimer = null; if (s.over) ctx.end(opts); }, 600);
      return true;
    }

    function again() {
      if (mode !== 'lan') { newGame(); return; }
      if (!s.over) return;
      net.meAgain = true;
      U.lan.send(NET.again());
      status.textContent = t('lanWaitRematch');
      maybeRematch();
    }
    function maybeRematch() {
      if (B.rematch(net)) newGame();
    }

    function place(i) {
      if (mode === 'lan' && !lan.connected()) return;
      if (busy || !myTurn()) return;
      var n = s.moves, turned = R.play(s, i);
      if (!turned) return;
      lastTurned = turned.length;
      if (mode === 'lan') U.lan.send(NET.move(i, n));
      paint();
      if (ended()) return;
      if (mode === 'ai' && s.turn !== myColor()) aiTurn();
    }

    // The computer moves after a moment, and again while its opponent has to pass.
    function aiTurn() {
      busy = true; paint();
      var game = s;
      aiTimer = setTimeout(function () {
        aiTimer = null;
        if (game !== s || mode !== 'ai' || s.over) { busy = false; return; }
        var turned = R.play(s, R.levelMove(s, level));
        lastTurned = turned ? turned.length : 0;
        busy = false;
        paint();
        if (ended()) return;
        if (s.turn !== myColor()) aiTurn();
      }, 450);
    }

    function setMode(m) {
      cancelPending();
      mode = m;
      pressed(modes, m);
      levels.hidden = m !== 'ai';
      if (m === 'lan') { lan.enter(); return; }
      lan.exit();
      newGame();
    }

    var lan = U.lanLobby.create(ctx, {
      id: 'reversi', play: play,
      active: function () { return mode === 'lan'; },
      setLan: function () { setMode('lan'); },
      fresh: function () { net = B.match(); newGame(); },
      frame: function (tok) { return NET.game(tok, s, net.round, net.score); },
      read: NET.read,
      take: function (m) { net.round = m.round; net.score = m.score.slice(); s = m.state; busy = false; heard = -1; },
      keepData: function () { return B.keep(net); },
      restore: function (d) { B.restore(net, d); },
      paint: function () { paint(); },
      onFrame: function (m) {
        if (m.t === 'move' && !myTurn() && (m.n < 0 || m.n === s.moves)) {
          var turned = R.play(s, m.i);
          if (turned) { lastTurned = turned.length; paint(); ended(); }
        }
        if (m.t === 'again') { B.theyAsked(net, t); maybeRematch(); }
      }
    });

    function focusCell(i) { cursor = i; paint(); if (cells[i] !== document.activeElement) cells[i].focus(); }

    board.addEventListener('click', function (e) {
      var c = e.target.closest('.rvcell'); if (!c) return;
      cursor = +c.dataset.i; place(cursor);
    });
    board.addEventListener('focusin', function (e) {
      var c = e.target.closest('.rvcell'); if (c && +c.dataset.i !== cursor) { cursor = +c.dataset.i; paint(); }
    });

    s = R.create();
    pressed(levels, level);
    setMode('ai');
    var api = {
      stats: function () {
        return [{ label: t('wins'), value: streak }, { label: t('best'), value: ctx.fmtBest('reversi') }];
      },
      onKey: function (e) {
        if (e.key === 'n' || e.key === 'N') { api.newGame(); return true; }
        if (play.hidden) return false;
        var m = MOVES[e.key];
        if (m) {
          var x = Math.max(0, Math.min(N - 1, cursor % N + m[0])), y = Math.max(0, Math.min(N - 1, Math.floor(cursor / N) + m[1]));
          focusCell(y * N + x);
          return true;
        }
        if (e.key === 'Home') { focusCell(cursor - cursor % N); return true; }
        if (e.key === 'End') { focusCell(cursor - cursor % N + N - 1); return true; }
        if (e.key === ' ' || e.key === 'Enter') { focusCell(cursor); place(cursor); return true; }
        return false;
      },
      newGame: function () { if (mode === 'lan') { if (s.over) again(); return; } newGame(); },
      pause: function () {},
      focusBoard: function () { if (!play.hidden) focusCell(cursor); },
      state: function () { return s; }, setMode: setMode, setLevel: setLevel, paint: paint, place: place, lanLobby: lan,
      busy: function () { return busy; }
    };
    return api;
  }

  U.games.reversi = { id: 'reversi', color: '#2f8f5b', glyph: 'greversi', create: create, lan: true };
})(window);
