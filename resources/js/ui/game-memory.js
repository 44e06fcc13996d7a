// Memory on the page: card grid with drawn symbols, flips, moves and timer.
(function (root) {
  'use strict';
  var U = root.TembrixUI, L = root.TembrixGames.memory, el = U.el;
  var PAIRS = 10, COLS = 4;
  var MOVES = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -COLS, ArrowDown: COLS };
  // Ten symbols, each a shape and a colour, drawn as SVG.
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
    ['#f0a020', '<path d="M13.5 2.5L5 13.5h6l-1.5 8 9-11.5h-6z"/>']
  ];

  function symSvg(i) {
    return '<svg viewBox="0 0 24 24" aria-hidden="true"><g fill="' + SYMS[i][0] + '">' + SYMS[i][1] + '</g></svg>';
  }

  function create(ctx) {
    var t = ctx.t, s, nodes = [], cursor = 0, cursorShown = false, hideTimer = null;
    var startedAt = 0, elapsed = 0, clock = null, startBest;
    var grid = el('div', { class: 'memgrid' });
    ctx.root.appendChild(grid);

    function seconds() { return Math.floor((elapsed + (startedAt ? Date.now() - startedAt : 0)) / 1000); }
    function startClock() { if (!startedAt && !s.over) { startedAt = Date.now(); clock = setInterval(ctx.refresh, 500); } }
    function stopClock() { if (startedAt) elapsed += Date.now() - startedAt; startedAt = 0; if (clock) clearInterval(clock); clock = null; }

    function paint() {
      s.cards.forEach(function (c, i) {
        var n = nodes[i];
        n.classList.toggle('up', c.up || c.done);
        n.classList.toggle('done', c.done);
        n.classList.toggle('cursor', cursorShown && i === cursor);
      });
    }

    function newGame() {
      stopClock(); elapsed = 0;
      if (hideTimer) clearTimeout(hideTimer);
      s = L.create(PAIRS);
      startBest = ctx.best('memory');
      grid.textContent = ''; nodes = [];
      s.cards.forEach(function (c, i) {
        var n = el('button', { class: 'mcard', 'data-i': String(i), 'aria-label': String(i + 1) }, [
          el('span', { class: 'face back' }),
          el('span', { class: 'face front', html: symSvg(c.sym) })
        ]);
        nodes.push(n); grid.appendChild(n);
      });
      ctx.clearVeil();
      paint(); ctx.refresh();
    }

    function flip(i) {
      startClock();
      if (hideTimer) { clearTimeout(hideTimer); hideTimer = null; }
      var r = L.flip(s, i);
      if (r === 'ignored') return;
      if (r === 'miss') {
        hideTimer = setTimeout(function () { hideTimer = null; L.hideMiss(s); paint(); }, 900);
        nodes[i].classList.add('miss'); nodes[s.open[0]].classList.add('miss');
        setTimeout(function () { nodes.forEach(function (n) { n.classList.remove('miss'); }); }, 500);
      }
      paint(); ctx.refresh();
      if (s.over) {
        stopClock();
        var isNew = ctx.submit('memory', s.moves);
        setTimeout(function () {
          ctx.end({ title: t('youWin'), label: t('moves') + ' \u00b7 ' + seconds() + ' s', value: s.moves, best: ctx.fmtBest('memory'), newBest: isNew, again: newGame });
        }, 450);
      }
    }

    grid.addEventListener('click', function (e) {
      var b = e.target.closest('.mcard'); if (!b) return;
      cursorShown = false; flip(+b.dataset.i);
    });

    newGame();
    return {
      stats: function () {
        return [{ label: t('moves'), value: s.moves }, { label: t('time'), value: seconds() }, { label: t('best'), value: ctx.fmtBest('memory') }];
      },
      onKey: function (e) {
        if (MOVES[e.key] !== undefined) {
          var n = cursor + MOVES[e.key];
          if (cursorShown && n >= 0 && n < s.cards.length && !(Math.abs(MOVES[e.key]) === 1 && Math.floor(n / COLS) !== Math.floor(cursor / COLS))) cursor = n;
          cursorShown = true; paint();
          return true;
        }
        if (e.key === ' ' || e.key === 'Enter') { cursorShown = true; flip(cursor); paint(); return true; }
        if (e.key === 'n' || e.key === 'N') { newGame(); return true; }
        return false;
      },
      newGame: newGame,
      pause: function () { stopClock(); },
      state: function () { return s; }, paint: paint, flip: flip
    };
  }

  U.games.memory = { id: 'memory', color: '#b455e0', glyph: 'gmemory', create: create };
})(window);
