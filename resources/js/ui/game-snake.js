// Snake on the page: canvas drawing, the tick loop, keys, swipes and pausing.
(function (root) {
  'use strict';
  var U = root.TembrixUI, L = root.TembrixGames.snake, el = U.el;
  var KEYS = { ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down', a: 'left', d: 'right', w: 'up', s: 'down' };
  var W = 17, H = 17;

  function create(ctx) {
    var t = ctx.t, state, timer = null, running = false, paused = false, startBest = 0;
    var canvas = el('canvas', { class: 'snake-canvas', tabindex: '0', 'aria-label': t('name.snake') });
    var hint = el('div', { class: 'snake-hint', text: t('pressToStart') });
    var box = el('div', { class: 'snake-box' }, [canvas, hint]);
    ctx.root.appendChild(box);
    var g = canvas.getContext('2d');

    function css(name) { return getComputedStyle(document.documentElement).getPropertyValue(name).trim(); }

    function draw() {
      var dpr = root.devicePixelRatio || 1;
      var size = Math.floor(canvas.clientWidth) || 400;
      if (canvas.width !== size * dpr) { canvas.width = size * dpr; canvas.height = size * dpr; }
      g.setTransform(dpr, 0, 0, dpr, 0, 0);
      var c = size / W;
      g.clearRect(0, 0, size, size);
      g.fillStyle = css('--surface-2');
      for (var y = 0; y < H; y++) for (var x = 0; x < W; x++) if ((x + y) % 2) g.fillRect(x * c, y * c, c, c);
      if (state.food) {
        g.fillStyle = css('--warm');
        g.beginPath(); g.arc((state.food.x + .5) * c, (state.food.y + .5) * c, c * .36, 0, 7); g.fill();
        g.fillStyle = css('--good');
        g.fillRect((state.food.x + .5) * c, (state.food.y + .1) * c, c * .18, c * .18);
      }
      var n = state.snake.length;
      state.snake.forEach(function (p, i) {
        g.fillStyle = state.dead ? css('--bad') : css('--accent');
        g.globalAlpha = 1 - (i / n) * .45;
        var pad = i === 0 ? c * .06 : c * .12;
        roundRect(g, p.x * c + pad, p.y * c + pad, c - 2 * pad, c - 2 * pad, c * .3);
        g.fill();
      });
      g.globalAlpha = 1;
      var h = state.snake[0], d = L.DIRS[state.dir];
      g.fillStyle = '#fff';
      [-1, 1].forEach(function (side) {
        var ex = (h.x + .5 + d[0] * .18 + d[1] * side * .2) * c, ey = (h.y + .5 + d[1] * .18 + d[0] * side * .2) * c;
        g.beginPath(); g.arc(ex, ey, c * .11, 0, 7); g.fill();
      });
    }

    function roundRect(g2, x, y, w, h, r) {
      g2.beginPath(); g2.moveTo(x + r, y); g2.arcTo(x + w, y, x + w, y + h, r); g2.arcTo(x + w, y + h, x, y + h, r);
      g2.arcTo(x, y + h, x, y, r); g2.arcTo(x, y, x + w, y, r); g2.closePath();
    }

    function stop() { if (timer) clearTimeout(timer); timer = null; }

    function tick() {
      timer = null;
      var r = L.step(state);
      if (r.ate) { ctx.submit('snake', state.score); ctx.refresh(); }
      draw();
      if (state.dead || state.won) { running = false; finish(); return; }
      timer = setTimeout(tick, L.interval(state));
    }

    function finish() {
      ctx.submit('snake', state.score);
      ctx.refresh();
      ctx.end({
        title: state.won ? t('youWin') : t('gameOver'), label: t('score'), value: state.score,
        best: ctx.fmtBest('snake'), newBest: state.score > startBest && state.score > 0, again: newGame
      });
    }

    function begin() {
      if (running || state.dead) return;
      running = true; paused = false; hint.hidden = true;
      ctx.clearVeil();
      timer = setTimeout(tick, L.interval(state));
    }

    function newGame() {
      stop();
      state = L.create({ w: W, h: H });
      running = false; paused = false; hint.hidden = false;
      startBest = ctx.best('snake') || 0;
      ctx.clearVeil();
      draw(); ctx.refresh();
    }

    function pause(show) {
      if (!running) return;
      stop(); running = false; paused = true;
      ctx.paused(true, resume);
    }
    function resume() { if (paused) { paused = false; ctx.paused(false); begin(); } }

    var start = null;
    canvas.addEventListener('pointerdown', function (e) { start = { x: e.clientX, y: e.clientY }; canvas.focus(); });
    canvas.addEventListener('pointerup', function (e) {
      if (!start) return;
      var dx = e.clientX - start.x, dy = e.clientY - start.y;
      start = null;
      if (Math.max(Math.abs(dx), Math.abs(dy)) < 20) { if (!running && !state.dead) begin(); return; }
      L.turn(state, Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'right' : 'left') : (dy > 0 ? 'down' : 'up'));
      begin();
    });
    new ResizeObserver(function () { if (state) draw(); }).observe(canvas);
    if (root.matchMedia) root.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', function () { draw(); });
    new MutationObserver(function () { draw(); }).observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });

    newGame();
    return {
      pausable: true,
      stats: function () {
        return [{ label: t('score'), value: state.score }, { label: t('best'), value: Math.max(ctx.best('snake') || 0, state.score) }];
      },
      onKey: function (e) {
        var k = KEYS[e.key] || KEYS[e.key.toLowerCase()];
        if (k) {
          if (paused) { resume(); return true; }
          if (!state.dead) { L.turn(state, k); begin(); }
          return true;
        }
        if (e.key === ' ' || e.key === 'p' || e.key === 'P') {
          if (paused) resume(); else if (running) pause(true); else if (!state.dead) begin();
          return true;
        }
        if (e.key === 'n' || e.key === 'N') { newGame(); return true; }
        return false;
      },
      togglePause: function () { if (paused) resume(); else if (running) pause(true); else begin(); },
      newGame: newGame, pause: pause,
      shown: draw,
      state: function () { return state; }, draw: draw
    };
  }

  U.games.snake = { id: 'snake', color: '#22b07d', glyph: 'gsnake', create: create };
})(window);
