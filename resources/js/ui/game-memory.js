// Memory on the page: card grid with drawn symbols, flips, moves and timer; or two players taking
// turns over the LAN, each pair scoring.
(function (root) {
  'use strict';
  var U = root.TembrixUI, L = root.TembrixGames.memory, el = U.el, B = U.boardGame, pressed = B.pressed;
  var MOVES = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  var SIZE_PREF = 'memory-size';
  // Eighteen symbols (enough for 6 x 6), each a shape and a colour, drawn as SVG; named sym.N.
  var SYMS = [
    ['#ef4b5c', '<path d="M12 21s-7.5-4.6-7.5-10A4.3 4.3 0 0 1 12 8.3 4.3 4.3 0 0 1 19.5 11c0 5.4-7.5 10-7.5 10z"/>'],
    ['#ffb01f', '<path d="M12 2.8l2.8 5.9 6.4.8-4.7 4.4 1.2 6.4L12 17.2l-5.7 3.1 1.2-6.4-4.7-4.4 6.4-.8z"/>'],
    ['#22b07d', '<circle cx="12" cy="12" r="8"/>'],
    ['#5a55f0', '<rect x="4.5" y="4.5" width="15" height="15" rx="3"/>'],
    ['#ff7a59', '<path d="M12 3.5l9 16H3z"/>'],
    ['#14a3c7', '<path d="M12 2.5l8 9.5-8 9.5-8-9.5z"/>'],
    ['#b455e0', '<path d="M19 14.5A8 8 0 1 1 9.5 5a6.3 6.3 0 0 0 9.5 9.5z"/>'],
    ['#e0579b', '<path d="M12 3l7.8 4.5v9L12 21l-7.8-4.5v-9z"/>'],
    ['#3c8d2f', '<path d="M9 3.5h6v5.5h5.5v6H15v5.5H9V15H3.5V9H9z"/>'],
    ['#f0a020', '<path d="M13.5 2.5L5 13.5h6l-1.5 8 9-11.5h-6z"/>'],
    ['#1f9d63', '<path fill-rule="evenodd" d="M12 3.5a8.5 8.5 0 1 0 0 17 8.5 8.5 0 1 0 0-17zm0 4.5a4 4 0 1 1 0 8 4 4 0 1 1 0-8z"/>'],
    ['#2f80ed', '<path d="M12 2.5s6.5 7.2 6.5 11.5a6.5 6.5 0 0 1-13 0C5.5 9.7 12 2.5 12 2.5z"/>'],
    ['#d9467a', '<path d="M12 3l8.6 6.2-3.3 10.3H6.7L3.4 9.2z"/>'],
    ['#8a6d3b', '<path d="M12 3l8 8h-5v9H9v-9H4z"/>'],
    ['#5f7d95', '<path d="M7 19a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 18 9.5a4.8 4.8 0 0 1-.5 9.5z"/>'],
    ['#e5484d', '<path d="M5 3h2v18H5zM7 4h11l-3 4.5 3 4.5H7z"/>'],
    ['#7fb800', '<path d="M20 4C9 4 4 9 4 16c0 2 .5 3.5 1 4 1-4 4-8 9-10-4 3-6 6-7 10 10 0 13-7 13-16z"/>'],
    ['#c27c0e', '<path d="M6 3h12v2l-4.5 7 4.5 7v2H6v-2l4.5-7L6 5z"/>']
  ];

  function symSvg(i) {
    return '<svg viewBox="0 0 24 24" aria-hidden="true"><g fill="' + SYMS[i][0] + '">' + SYMS[i][1] + '</g></svg>';
  }

  function create(ctx) {
    var t = ctx.t, s, nodes = [], cursor = 0, hideTimer = null, mode = 'solo';
    var sizeName = L.SIZES[ctx.pref(SIZE_PREF)] ? ctx.pref(SIZE_PREF) : '4x5', size = L.size(sizeName);
    var startedAt = 0, elapsed = 0, clock = null;
    // Over the LAN: the round (who deals first alternates) and the rematch both sides ask for.
    var net = { round: 1, meAgain: false, themAgain: false };
    var status = el('div', { class: 'mem-status', hidden: true });
    var grid = el('div', { class: 'memgrid', role: 'group', 'aria-label': t('mem.cards') });
    var live = el('div', { class: 'sr-only', 'aria-live': 'polite' });
    var play = el('div', { class: 'mem-play' }, [status, grid, live]);
    ctx.root.appendChild(play);

    var modes = B.options(ctx, t('mode'), ['solo', 'lan'], function (m) { return t('mode.' + m); }, setMode);
    var sizes = B.options(ctx, t('mem.size'), L.SIZE_ORDER, function (name) { return name.replace('x', ' \u00d7 '); }, setSize);

    // Over the LAN the size is the host's, for its next deal.
    function setSize(name) {
      sizeName = name;
      ctx.setPref(SIZE_PREF, name);
      if (mode === 'lan') { pressed(sizes, name); return; }
      size = L.size(name);
      newGame();
    }

    function seconds() { return Math.floor((elapsed + (startedAt ? Date.now() - startedAt : 0)) / 1000); }
    function startClock() { if (!startedAt && !s.over) { startedAt = Date.now(); clock = setInterval(ctx.refresh, 500); } }
    function stopClock() { if (startedAt) elapsed += Date.now() - startedAt; startedAt = 0; if (clock) clearInterval(clock); clock = null; }
    function symName(i) { return t('sym.' + s.cards[i].sym); }
    function say(text) { live.textContent = text; }
    function duel() { return mode === 'lan' && !!s.scores; }
    function me() { return lan.role() === 'host' ? 0 : 1; }

    // A card's name: where it is while face down, its symbol once shown, and whether it is matched.
    function cardName(i) {
      var c = s.cards[i], row = Math.floor(i / size.cols) + 1, col = i % size.cols + 1;
      if (c.done) return t('mem.matched', symName(i), row, col);
      if (c.up) return t('mem.shown', symName(i), row, col);
      return t('mem.faceDown', row, col);
    }

    function paint() {
      s.cards.forEach(function (c, i) {
        var n = nodes[i];
        n.classList.toggle('up', c.up || c.done);
        n.classList.toggle('done', c.done);
        n.tabIndex = i === cursor ? 0 : -1;
        var name = cardName(i);
        if (n.getAttribute('aria-label') !== name) n.setAttribute('aria-label', name);
      });
      status.hidden = mode !== 'lan';
      play.classList.toggle('duel', mode === 'lan');
      if (mode === 'lan') status.textContent = statusText();
      ctx.refresh();
    }

    function scoreLine() {
      return t('mem.scores', s.scores[me()], lan.peerName(), s.scores[1 - me()]);
    }
    function statusText() {
      if (lan.lost() || !duel()) return lan.who();
      var line = lan.who() + ' \u00b7 ' + scoreLine();
      if (s.over) return line;
      return line + ' \u00b7 ' + (s.turn === me() ? t('mem.yourTurn') : t('mem.theirTurn', lan.peerName()));
    }

    // The cards of the game in `s`, laid out afresh.
    function layout() {
      if (hideTimer) clearTimeout(hideTimer);
      hideTimer = null;
      size = L.size(s.size || sizeName);
      cursor = 0;
      pressed(sizes, s.size || sizeName);
      grid.className = 'memgrid size-' + (s.size || sizeName);
      grid.style.setProperty('--cols', size.cols);
      grid.style.setProperty('--rows', size.rows);
      grid.textContent = ''; nodes = [];
      s.cards.forEach(function (c, i) {
        var n = el('button', { class: 'mcard', 'data-i': String(i), tabindex: '-1' }, [
          el('span', { class: 'face back' }),
          el('span', { class: 'face front', html: symSvg(c.sym) })
        ]);
        nodes.push(n); grid.appendChild(n);
      });
      ctx.clearVeil();
      say('');
      paint();
    }

    function newGame() {
      stopClock(); elapsed = 0;
      s = L.create(size.pairs);
      s.size = sizeName;
      layout();
    }

    function showMiss(i, j) {
      hideTimer = setTimeout(function () { hideTimer = null; L.hideMiss(s); paint(); }, 900);
      nodes[i].classList.add('miss'); nodes[j].classList.add('miss');
      setTimeout(function () { nodes.forEach(function (n) { n.classList.remove('miss'); }); }, 500);
    }

    function flip(i) {
      if (mode === 'lan') { duelFlip(i, me(), false); return; }
      startClock();
      if (hideTimer) { clearTimeout(hideTimer); hideTimer = null; }
      var first = s.open.length === 1 ? s.open[0] : -1;
      var r = L.flip(s, i);
      if (r !== 'ignored') cursor = i;
      if (r === 'first') say(symName(i));
      if (r === 'match') say(t('mem.match', symName(i)) + '. ' + t('mem.movesIs', s.moves));
      if (r === 'miss') {
        say(t('mem.miss', symName(first), symName(i)) + '. ' + t('mem.movesIs', s.moves));
        showMiss(i, s.open[0]);
      }
      // an ignored flip may still have turned a missed pair down
      paint();
      if (s.over) {
        stopClock();
        var isNew = ctx.submit(size.key, s.moves);
        say(t('mem.won', s.moves));
        setTimeout(function () {
          ctx.end({ title: t('youWin'), label: t('moves') + ' \u00b7 ' + seconds() + ' s', value: s.moves, best: ctx.fmtBest(size.key), newBest: isNew, again: newGame });
        }, 450);
      }
    }

    // ---------- two players over the LAN ----------
    // `who` turns card i: this player (sent to the other side) or the other one (`remote`).
    function duelFlip(i, who, remote) {
      if (!duel() || !lan.connected()) return;
      if (hideTimer) { clearTimeout(hideTimer); hideTimer = null; }
      var first = s.open.length === 1 ? s.open[0] : -1, n = s.flips.length;
      var r = L.duelFlip(s, i, who);
      if (r === 'ignored') { paint(); return; }
      if (!remote) U.lan.send(L.net.flip(i, n));
      else cursor = i;
      var them = lan.peerName();
      if (r === 'first') say(remote ? t('mem.shown', symName(i), Math.floor(i / size.cols) + 1, i % size.cols + 1) : symName(i));
      if (r === 'match') say((remote ? t('mem.theyMatched', them, symName(i)) : t('mem.match', symName(i))) + '. ' + scoreLine());
      if (r === 'miss') {
        say((remote ? t('mem.theyMissed', them, symName(first), symName(i)) : t('mem.miss', symName(first), symName(i))) +
          '. ' + (s.turn === me() ? t('mem.yourTurn') : t('mem.theirTurn', them)));
        showMiss(i, s.open[0]);
      }
      paint();
      if (s.over) duelEnded();
    }

    function duelEnded() {
      var w = L.winner(s), mine = s.scores[me()], theirs = s.scores[1 - me()];
      var title = w === -1 ? t('mem.tie', mine) : w === me() ? t('mem.youWon', mine, theirs) : t('mem.theyWon', lan.peerName(), theirs, mine);
      say(title);
      var game = s;
      setTimeout(function () {
        if (s !== game || mode !== 'lan') return;
        ctx.end({
          title: title, again: again, againLabel: 'lanRematch',
          extra: [B.leaveButton(lan, t)]
        });
      }, 450);
    }

    // A new deal by the host (the guest waits for it): who turns first alternates by round.
    function deal() {
      s = L.duel(sizeName, Math.floor(Math.random() * 4294967296), (net.round - 1) % 2);
      layout();
    }

    function again() {
      if (!duel() || !s.over) return;
      net.meAgain = true;
      U.lan.send(L.net.again());
      status.textContent = t('lanWaitRematch');
      maybeRematch();
    }
    function maybeRematch() {
      if (!B.rematch(net)) return;
      if (lan.role() !== 'host') { say(t('mem.waitDeal')); return; }
      deal();
      U.lan.send(L.net.game(lan.token(), s, net.round));
    }

    function setMode(m) {
      mode = m;
      pressed(modes, m);
      stopClock();
      if (m === 'lan') { lan.enter(); return; }
      lan.exit();
      size = L.size(sizeName);
      newGame();
    }

    var lan = U.lanLobby.create(ctx, {
      id: 'memory', play: play,
      active: function () { return mode === 'lan'; },
      setLan: function () { setMode('lan'); },
      fresh: function () { net = { round: 1, meAgain: false, themAgain: false }; deal(); },
      frame: function (tok) { return L.net.game(tok, s, net.round); },
      read: L.net.read,
      take: function (m) { net.round = m.round; net.meAgain = net.themAgain = false; s = m.state; layout(); if (s.over) duelEnded(); },
      keepData: function () { return { round: net.round }; },
      restore: function (d) { net.round = d.round; },
      paint: function () { paint(); },
      onFrame: function (m) {
        if (!duel()) return;
        if (m.t === 'flip' && s.turn !== me() && (m.n < 0 || m.n === s.flips.length)) duelFlip(m.i, 1 - me(), true);
        if (m.t === 'again') { B.theyAsked(net, t); maybeRematch(); }
      }
    });

    // The arrow cursor is the keyboard focus: the card with tabindex 0, focused when the keys move it.
    function focusCard(i) { cursor = i; paint(); nodes[i].focus(); }

    grid.addEventListener('click', function (e) {
      var b = e.target.closest('.mcard'); if (!b) return;
      flip(+b.dataset.i);
    });
    grid.addEventListener('focusin', function (e) {
      var b = e.target.closest('.mcard'); if (b && +b.dataset.i !== cursor) { cursor = +b.dataset.i; paint(); }
    });

    pressed(sizes, sizeName);
    setMode('solo');
    return {
      stats: function () {
        if (duel()) return [{ label: t('you'), value: s.scores[me()] }, { label: lan.peerName(), value: s.scores[1 - me()] }];
        return [{ label: t('moves'), value: s.moves }, { label: t('time'), value: seconds() }, { label: t('best'), value: ctx.fmtBest(size.key) }];
      },
      onKey: function (e) {
        if (play.hidden) return false;
        var m = MOVES[e.key];
        if (m) {
          var onCard = e.target && e.target.classList && e.target.classList.contains('mcard');
          focusCard(onCard ? L.step(cursor, m[0], m[1], size.cols, s.cards.length) : cursor);
          return true;
        }
        if (e.key === 'Home' || e.key === 'End') { focusCard(e.key === 'Home' ? 0 : s.cards.length - 1); return true; }
        // Space and Enter reach here only when no control has the focus: the cursor's card turns.
        if (e.key === ' ' || e.key === 'Enter') { focusCard(cursor); flip(cursor); return true; }
        if (e.key === 'n' || e.key === 'N') { if (mode === 'lan') again(); else newGame(); return true; }
        return false;
      },
      newGame: function () { if (mode === 'lan') again(); else newGame(); },
      pause: function () { stopClock(); },
      focusBoard: function () { if (!play.hidden) focusCard(cursor); },
      state: function () { return s; }, paint: paint, flip: flip, setSize: setSize, setMode: setMode, lanLobby: lan,
      cursor: function () { return cursor; }
    };
  }

  U.games.memory = {
    id: 'memory', color: '#b455e0', glyph: 'gmemory', create: create, lan: true,
    // the menu shows the best of the deck size in use
    menuKey: function () { return L.size(U.store.get().prefs[SIZE_PREF]).key; }
  };
})(window);
