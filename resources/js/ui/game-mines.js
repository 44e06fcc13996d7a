// Minesweeper on the page: levels, grid, mouse and keyboard, timer.
(function (root) {
  'use strict';
  var U = root.TembrixUI, L = root.TembrixGames.mines, el = U.el;
  var LEVELS = ['easy', 'medium', 'hard'];
  var MOVES = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

  function create(ctx) {
    var t = ctx.t, level = 'easy', s, cells = [], cursor = 0, startedAt = 0, elapsed = 0, clock = null, cursorShown = false;
    var grid = el('div', { class: 'mgrid', role: 'grid' });
    ctx.root.appendChild(grid);

    var seg = el('div', { class: 'seg', role: 'group' }, LEVELS.map(function (lv) {
      return el('button', { 'data-value': lv, text: t('level.' + lv), onclick: function () { level = lv; newGame(); } });
    }));
    ctx.toolbar.appendChild(seg);

    function key() { return 'mines-' + level; }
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
      if (cursorShown && i === cursor) cls += ' cursor';
      d.className = cls;
      d.textContent = text;
    }
    function paintAll() { for (var i = 0; i < cells.length; i++) paint(i); }

    function newGame() {
      stopClock(); elapsed = 0;
      s = L.create(level);
      grid.textContent = ''; cells = [];
      grid.style.setProperty('--cols', s.w); grid.style.setProperty('--rows', s.h);
      for (var i = 0; i < s.w * s.h; i++) {
        var d = el('button', { class: 'mc', 'data-i': String(i), tabindex: '-1' });
        cells.push(d); grid.appendChild(d);
      }
      cursor = Math.floor(s.h / 2) * s.w + Math.floor(s.w / 2);
      Array.prototype.forEach.call(seg.children, function (b) { b.setAttribute('aria-pressed', String(b.dataset.value === level)); });
      ctx.clearVeil();
      paintAll(); ctx.refresh();
    }

    function after(beforeBest) {
      if (s.over) {
        stopClock();
        paintAll();
        var time = seconds();
        if (s.won) {
          var isNew = ctx.submit(key(), time);
          ctx.end({ title: t('youWin'), label: t('time') + ' \u00b7 ' + t('level.' + level), value: time + ' s', best: ctx.fmtBest(key()), newBest: isNew, again: newGame });
        } else {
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

    grid.addEventListener('click', function (e) {
      var b = e.target.closest('.mc'); if (!b) return;
      cursorShown = false;
      open(+b.dataset.i);
    });
    grid.addEventListener('contextmenu', function (e) {
      e.preventDefault();
      var b = e.target.closest('.mc'); if (b) flag(+b.dataset.i);
    });
    grid.addEventListener('auxclick', function (e) {
      var b = e.target.closest('.mc'); if (b && e.button === 1) open(+b.dataset.i);
    });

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
        var m = MOVES[e.key];
        if (m) {
          var x = cursor % s.w + m[0], y = Math.floor(cursor / s.w) + m[1];
          if (x >= 0 && y >= 0 && x < s.w && y < s.h) { var old = cursor; cursor = y * s.w + x; cursorShown = true; paint(old); }
          cursorShown = true; paint(cursor);
          return true;
        }
        if (e.key === ' ' || e.key === 'Enter') { cursorShown = true; open(cursor); paint(cursor); return true; }
        if (e.key === 'f' || e.key === 'F') { cursorShown = true; flag(cursor); return true; }
        if (e.key === 'n' || e.key === 'N') { newGame(); return true; }
        return false;
      },
      newGame: newGame,
      pause: function () { stopClock(); },
      shown: function () { if (s.laid && !s.over) startClock(); },
      state: function () { return s; }, paintAll: paintAll
    };
  }

  U.games.mines = {
    id: 'mines', color: '#e5484d', glyph: 'gmines', create: create,
    formatBest: function (v) { return v + ' s'; },
    menuKey: function () { return 'mines-easy'; }
  };
})(window);
