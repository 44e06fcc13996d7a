// Minesweeper on the page: levels, grid, mouse and keyboard, timer.
(function (root) {
  'use strict';
  var U = root.TembrixUI, L = root.TembrixGames.mines, el = U.el;
  var MOVES = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  // Beginner is the board the first level always had: it keeps that level's bests.
  var BEST_KEYS = { beginner: 'mines-easy', intermediate: 'mines-intermediate', expert: 'mines-expert' };
  var MIN_CELL = 24, FRAME = 12; // smallest comfortable cell; the grid's padding on both sides (mines.css)

  function create(ctx) {
    var t = ctx.t, s, cells = [], cursor = 0, startedAt = 0, elapsed = 0, clock = null;
    var picked = U.store.get().prefs['mines-level'];
    var wanted = L.LEVELS[picked] ? picked : L.ORDER[0], level = wanted; // the level picked, and the one played
    var grid = el('div', { class: 'mgrid', role: 'grid' });
    var live = el('div', { class: 'sr-only', 'aria-live': 'polite' });
    ctx.root.appendChild(grid);
    ctx.root.appendChild(live);

    var roomNote = el('span', { class: 'sr-only', id: 'mines-room-note', text: t('mines.expertNeedsRoom') });
    var seg = el('div', { class: 'seg', role: 'group', 'aria-label': t('mines.levels') }, L.ORDER.map(function (lv) {
      return el('button', { 'data-value': lv, text: t('level.' + lv), onclick: function () { pick(lv); } });
    }));
    ctx.toolbar.appendChild(seg);
    ctx.toolbar.appendChild(roomNote);

    function key() { return BEST_KEYS[level]; }
    function fits(lv) { return L.fits(lv, ctx.root.clientWidth, ctx.root.clientHeight, MIN_CELL, FRAME); }
    // The level played: the one picked, or the largest smaller one that fits the play area.
    function playable(lv) {
      var i = L.ORDER.indexOf(lv);
      while (i > 0 && !fits(L.ORDER[i])) i--;
      return L.ORDER[i];
    }

    // A level whose grid does not fit stays in the row, marked unavailable with the reason.
    function markLevels() {
      Array.prototype.forEach.call(seg.children, function (b) {
        var ok = fits(b.dataset.value);
        b.setAttribute('aria-pressed', String(b.dataset.value === level));
        b.classList.toggle('unavailable', !ok);
        if (ok) { b.removeAttribute('aria-disabled'); b.removeAttribute('title'); b.removeAttribute('aria-describedby'); } else {
          b.setAttribute('aria-disabled', 'true');
          b.title = t('mines.expertNeedsRoom');
          b.setAttribute('aria-describedby', roomNote.id);
        }
      });
    }

    function pick(lv) {
      if (!fits(lv)) { root.toast(t('mines.expertNeedsRoom')); return; }
      U.store.setPref('mines-level', lv);
      wanted = lv;
      newGame();
    }

    function seconds() { return Math.floor((elapsed + (startedAt ? Date.now() - startedAt : 0)) / 1000); }
    function startClock() {
      if (startedAt || s.over) return;
      startedAt = Date.now();
      clock = setInterval(function () { ctx.refresh(); }, 500);
    }
    function stopClock() {
      if (startedAt) elapsed += Date.now() - startedAt;
      startedAt = 0;
      if (clock) clearInterval(clock);
      clock = null;
    }

    function name(i) {
      var shows = L.cellState(s, i);
      var what = typeof shows === 'number' ? String(shows) : t('mines.' + shows);
      return t('mines.cell', what, Math.floor(i / s.w) + 1, i % s.w + 1);
    }

    function paint(i) {
      var c = s.cells[i], d = cells[i];
      var cls = 'mc';
      var text = '';
      if (c.open) {
        cls += ' open';
        if (c.mine) { cls += ' mine'; if (i === s.boom) cls += ' boom'; }
        else if (c.n) { text = String(c.n); cls += ' n' + c.n; }
      } else if (c.flag) {
        cls += ' flag';
        if (s.over && !s.won && !c.mine) cls += ' wrong';
      } else if (s.over && c.mine) cls += ' mine hidden-mine';
      if (d.className !== cls) d.className = cls;
      if (d.textContent !== text) d.textContent = text;
      var label = name(i);
      if (d.getAttribute('aria-label') !== label) d.setAttribute('aria-label', label);
    }
    function paintAll() { for (var i = 0; i < cells.length; i++) paint(i); }

    // One cell of the grid is in the tab order: the cursor's.
    function moveCursor(to, focus) {
      cells[cursor].tabIndex = -1;
      cursor = to;
      cells[cursor].tabIndex = 0;
      if (focus) cells[cursor].focus({ preventScroll: true });
    }

    function newGame() {
      stopClock(); elapsed = 0;
      level = playable(wanted);
      s = L.create(level);
      grid.textContent = ''; cells = [];
      grid.style.setProperty('--cols', s.w); grid.style.setProperty('--rows', s.h);
      grid.setAttribute('aria-label', t('mines.grid', s.w, s.h));
      for (var y = 0; y < s.h; y++) {
        var row = el('div', { class: 'mrow', role: 'row' });
        for (var x = 0; x < s.w; x++) {
          var d = el('button', { class: 'mc', role: 'gridcell', 'data-i': String(y * s.w + x), tabindex: '-1' });
          cells.push(d); row.appendChild(d);
        }
        grid.appendChild(row);
      }
      cursor = Math.floor(s.h / 2) * s.w + Math.floor(s.w / 2);
      moveCursor(cursor, false);
      markLevels();
      ctx.clearVeil();
      paintAll(); ctx.refresh();
      if (ctx.isActive() && !grid.contains(document.activeElement)) cells[cursor].focus({ preventScroll: true });
    }

    function after() {
      if (s.over) {
        stopClock();
        paintAll();
        var time = seconds();
        if (s.won) {
          var isNew = ctx.submit(key(), time);
          live.textContent = t('youWin');
          ctx.end({ title: t('youWin'), label: t('time') + ' \u00b7 ' + t('level.' + level), value: time + ' s', best: ctx.fmtBest(key()), newBest: isNew, again: newGame });
        } else {
          live.textContent = t('gameOver');
          setTimeout(function () { if (s.over && !s.won) ctx.end({ title: t('gameOver'), again: newGame }); }, 650);
        }
      }
      ctx.refresh();
    }

    function open(i) {
      if (s.over) return;
      startClock();
      var c = s.cells[i];
      var opened = c.open ? L.chord(s, i) : L.reveal(s, i);
      if (s.over) paintAll(); else opened.forEach(paint);
      after();
    }
    function flag(i) {
      if (s.over) return;
      if (L.toggleFlag(s, i)) { paint(i); ctx.refresh(); }
    }

    // The game's own keys act when the grid or nothing has the focus: a focused button (New game,
    // a level) keeps Enter and Space for itself.
    function forGrid(e) {
      var target = e.target;
      return !target || target === document.body || target === document.documentElement || grid.contains(target);
    }

    grid.addEventListener('click', function (e) {
      var b = e.target.closest('.mc'); if (!b) return;
      moveCursor(+b.dataset.i, false);
      open(+b.dataset.i);
    });
    grid.addEventListener('contextmenu', function (e) {
      e.preventDefault();
      var b = e.target.closest('.mc'); if (b) flag(+b.dataset.i);
    });
    grid.addEventListener('auxclick', function (e) {
      var b = e.target.closest('.mc'); if (b && e.button === 1) open(+b.dataset.i);
    });
    // The window grown or shrunk: the levels that fit change, and a game not yet begun takes the
    // level picked once it fits.
    new ResizeObserver(function () {
      if (!ctx.root.clientWidth) return; // out of sight: nothing to measure
      markLevels();
      if (!s.laid && playable(wanted) !== level) newGame();
    }).observe(ctx.root);

    newGame();
    return {
      stats: function () {
        return [
          { label: t('mines'), value: s.mines - s.flags },
          { label: t('time'), value: seconds() },
          { label: t('best'), value: ctx.fmtBest(key()) }
        ];
      },
      onKey: function (e) {
        if (e.key === 'n' || e.key === 'N') { newGame(); return true; }
        if (!forGrid(e)) return false;
        var m = MOVES[e.key];
        if (m) {
          var x = cursor % s.w + m[0], y = Math.floor(cursor / s.w) + m[1];
          moveCursor(x >= 0 && y >= 0 && x < s.w && y < s.h ? y * s.w + x : cursor, true);
          return true;
        }
        if (e.key === ' ' || e.key === 'Enter') { moveCursor(cursor, true); open(cursor); return true; }
        if (e.key === 'f' || e.key === 'F') { moveCursor(cursor, true); flag(cursor); return true; }
        return false;
      },
      newGame: newGame,
      pause: function () { stopClock(); },
      shown: function () { markLevels(); if (s.laid && !s.over) startClock(); },
      state: function () { return s; }, paintAll: paintAll
    };
  }

  U.games.mines = {
    id: 'mines', color: '#e5484d', glyph: 'gmines', create: create,
    formatBest: function (v) { return v + ' s'; },
    menuKey: function () { return BEST_KEYS.beginner; },
    // The menu shows the best time of every level, a line each.
    menuBests: function (fmt) {
      return L.ORDER.map(function (lv) { return { label: U.t('level.' + lv), value: fmt(BEST_KEYS[lv]) }; });
    }
  };
})(window);
