// 2048 on the page: board rendering, keys and swipes.
(function (root) {
  'use strict';
  var U = root.TembrixUI, L = root.TembrixGames['2048'], el = U.el;
  var KEYS = { ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down', a: 'left', d: 'right', w: 'up', s: 'down' };

  function create(ctx) {
    var t = ctx.t, state, keepGoing = false, ended = false, startBest = 0;
    var board = el('div', { class: 'b2048', tabindex: '0', 'aria-label': '2048' });
    for (var i = 0; i < 16; i++) board.appendChild(el('div', { class: 'cell' }));
    var layer = el('div', { class: 'tiles' });
    board.appendChild(layer);
    ctx.root.appendChild(board);

    function render(info) {
      layer.textContent = '';
      state.board.forEach(function (v, idx) {
        if (!v) return;
        var cls = 'tile v' + (v > 2048 ? 'big' : v);
        if (info && info.added === idx) cls += ' new';
        if (info && info.merged.indexOf(idx) >= 0) cls += ' merged';
        var tile = el('div', { class: cls, text: String(v) });
        tile.style.setProperty('--x', idx % 4);
        tile.style.setProperty('--y', Math.floor(idx / 4));
        if (v >= 1024) tile.classList.add('small');
        layer.appendChild(tile);
      });
      ctx.refresh();
    }

    function newGame() {
      state = L.create();
      keepGoing = false; ended = false;
      ctx.clearVeil();
      startBest = ctx.best('2048') || 0;
      render({ added: -1, merged: [] });
      Array.prototype.forEach.call(layer.children, function (x) { x.classList.add('new'); });
    }

    function finish(won) {
      ended = true;
      ctx.submit('2048', state.score);
      ctx.end({
        title: won ? t('youWin') : t('gameOver'), label: t('score'), value: state.score,
        best: ctx.fmtBest('2048'), newBest: state.score > startBest,
        again: newGame,
        extra: won ? [el('button', { class: 'btn', onclick: function () { ctx.clearVeil(); keepGoing = true; ended = false; } }, [t('keepGoing')])] : []
      });
    }

    function go(dir) {
      if (ended) return;
      var r = L.move(state, dir);
      if (!r.moved) return;
      state = r.state;
      render(r);
      if (r.gained) ctx.submit('2048', state.score);
      if (r.justWon && !keepGoing) finish(true);
      else if (state.over) finish(false);
    }

    // swipes (mouse or touch)
    var start = null;
    board.addEventListener('pointerdown', function (e) { start = { x: e.clientX, y: e.clientY }; board.focus(); });
    board.addEventListener('pointerup', function (e) {
      if (!start) return;
      var dx = e.clientX - start.x, dy = e.clientY - start.y;
      start = null;
      if (Math.max(Math.abs(dx), Math.abs(dy)) < 24) return;
      go(Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'right' : 'left') : (dy > 0 ? 'down' : 'up'));
    });

    newGame();
    return {
      stats: function () {
        var best = ctx.best('2048');
        return [{ label: t('score'), value: state.score }, { label: t('best'), value: Math.max(best || 0, state.score) }];
      },
      onKey: function (e) {
        var k = KEYS[e.key] || KEYS[e.key.toLowerCase()];
        if (k) { go(k); return true; }
        if (e.key === 'n' || e.key === 'N') { newGame(); return true; }
        return false;
      },
      newGame: newGame,
      pause: function () {},
      move: go,
      state: function () { return state; },
      setState: function (s) { state = s; render(null); }
    };
  }

  U.games['2048'] = { id: '2048', color: '#ff7a59', glyph: 'g2048', create: create };
})(window);
