// Snake on the page: canvas drawing, the tick loop, keys, swipes and pausing.
(function (root) {
  'use strict';
  var U = root.TembrixUI, L = root.TembrixGames.snake, Shadow = root.Tembrix.shadow, el = U.el;
  var KEYS = { ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down', a: 'left', d: 'right', w: 'up', s: 'down' };
  var W = 17, H = 17;

  function create(ctx) {
    var t = ctx.t, state, timer = null, running = false, startBest = 0;
    var canvas = el('canvas', { class: 'snake-canvas', tabindex: '0', role: 'application', 'aria-label': t('snake.field') });
    var hint = el('div', { class: 'snake-hint', text: t('pressToStart') });
    var rim = el('div', { class: 'snake-rim', 'aria-hidden': 'true' });
    var box = el('div', { class: 'snake-box' }, [rim, canvas, hint]);
    var live = el('div', { class: 'sr-only', 'aria-live': 'polite' });
    ctx.root.appendChild(box);
    ctx.root.appendChild(live);

    function say(text) { live.textContent = text; }

    // Arrows and Space steer and pause when the field or nothing has the focus: a focused
    // button (Pause, New game) keeps Enter and Space for itself.
    function forField(e) {
      var target = e.target;
      return !target || target === document.body || target === document.documentElement || target === canvas;
    }
    var g = canvas.getContext('2d');

    // The theme's colours, read once a frame: a computed style per segment cost a style lookup each.
    function colours() {
      var style = getComputedStyle(document.documentElement);
      function css(name) { return style.getPropertyValue(name).trim(); }
      return { square: css('--surface-2'), food: css('--warm'), leaf: css('--good'), body: css(state.dead ? '--bad' : '--accent') };
    }

    // The board's shadow, drawn once as a nine-slice image round it (.snake-rim). WebKit drawing in
    // software blurs a rounded box's small shadow (a blur under about 4px) anew at every repaint
    // that reaches into the box, over the whole box: in the 1400x1000 window each tick of the game
    // cost the web process some 40 ms more. The image looks the same and repaints as a copy. A
    // shadow the image does not cover stays with CSS.
    var rimFor = null;
    function drawRim(dpr) {
      var key = dpr + ' ' + (document.documentElement.getAttribute('data-theme') || '') + ' ' +
        (root.matchMedia && root.matchMedia('(prefers-color-scheme: dark)').matches);
      if (rimFor === key) return;
      rimFor = key;
      box.classList.remove('rimmed');
      var style = getComputedStyle(canvas);
      var shadows = Shadow.parse(style.boxShadow);
      var corners = [style.borderTopLeftRadius, style.borderTopRightRadius, style.borderBottomRightRadius, style.borderBottomLeftRadius];
      var radius = parseFloat(corners[0]);
      if (!shadows || !(radius >= 0) || corners.some(function (v) { return v !== corners[0] || /\s/.test(v); })) {
        rim.style.borderImage = ''; rim.style.inset = '';
        return;
      }
      var patch = Shadow.ninePatch(shadows, radius, dpr);
      var image = document.createElement('canvas');
      image.width = image.height = patch.size;
      var p = image.getContext('2d'), shape = patch.shape, away = shape.w + 4 * patch.outset;
      p.scale(dpr, dpr);
      // Each shadow alone: its box is drawn out of sight and the shadow cast back. CSS lists the top
      // one first.
      shadows.slice().reverse().forEach(function (sh) {
        p.save();
        p.shadowOffsetX = (sh.x + away) * dpr; p.shadowOffsetY = sh.y * dpr;
        p.shadowBlur = sh.blur * dpr; p.shadowColor = sh.color;
        p.fillStyle = '#000';
        roundRect(p, shape.x - sh.spread - away, shape.y - sh.spread, shape.w + 2 * sh.spread, shape.h + 2 * sh.spread,
          shape.r > 0 ? shape.r + sh.spread : 0);
        p.fill();
        p.restore();
      });
      // An outer shadow never shows under its box.
      p.globalCompositeOperation = 'destination-out';
      roundRect(p, shape.x, shape.y, shape.w, shape.h, shape.r);
      p.fill();
      // The rim's own box covers all of the shadow (an image outset past the box is not always
      // repainted with it).
      rim.style.inset = -patch.outset + 'px';
      rim.style.borderImage = 'url("' + image.toDataURL() + '") ' + patch.slice + ' / ' + patch.slicePx + 'px stretch';
      box.classList.add('rimmed');
    }

    function draw() {
      var dpr = root.devicePixelRatio || 1;
      var size = Math.floor(canvas.clientWidth) || 400;
      if (canvas.width !== size * dpr) { canvas.width = size * dpr; canvas.height = size * dpr; }
      drawRim(dpr);
      g.setTransform(dpr, 0, 0, dpr, 0, 0);
      var c = size / W, colour = colours();
      g.clearRect(0, 0, size, size);
      g.fillStyle = colour.square;
      for (var y = 0; y < H; y++) for (var x = 0; x < W; x++) if ((x + y) % 2) g.fillRect(x * c, y * c, c, c);
      if (state.food) {
        g.fillStyle = colour.food;
        g.beginPath(); g.arc((state.food.x + .5) * c, (state.food.y + .5) * c, c * .36, 0, 7); g.fill();
        g.fillStyle = colour.leaf;
        g.fillRect((state.food.x + .5) * c, (state.food.y + .1) * c, c * .18, c * .18);
      }
      var n = state.snake.length;
      state.snake.forEach(function (p, i) {
        g.fillStyle = colour.body;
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
      if (r.ate) { ctx.submit('snake', state.score); ctx.refresh(); say(t('snake.score', state.score)); }
      draw();
      if (state.dead || state.won) { running = false; finish(); return; }
      timer = setTimeout(tick, L.interval(state));
    }

    function finish() {
      ctx.submit('snake', state.score);
      ctx.refresh();
      var title = state.won ? t('youWin') : t('gameOver');
      say(t('endScore', title, state.score));
      ctx.end({
        title: title, label: t('score'), value: state.score,
        best: ctx.fmtBest('snake'), newBest: state.score > startBest && state.score > 0, again: newGame
      });
    }

    function begin() {
      if (running || state.dead || state.won) return;
      running = true; state.paused = false; hint.hidden = true;
      ctx.clearVeil();
      timer = setTimeout(tick, L.interval(state));
    }

    function newGame() {
      stop();
      state = L.create({ w: W, h: H });
      running = false; hint.hidden = false;
      startBest = ctx.best('snake') || 0;
      ctx.clearVeil();
      draw(); ctx.refresh();
      if (ctx.isActive() && document.activeElement !== canvas) canvas.focus({ preventScroll: true });
    }

    function pause() {
      if (!running) return;
      stop(); running = false; L.pause(state);
      ctx.paused(true, resume);
      say(t('paused'));
    }
    function resume() {
      if (!state.paused) return;
      state.paused = false; ctx.paused(false); begin();
      say(t('resumed'));
    }
    function togglePause() { if (state.paused) resume(); else if (running) pause(); else begin(); }

    // An arrow or a swipe turns the snake and lets it run, out of a pause too.
    function steer(dir) {
      var wasPaused = state.paused;
      if (!L.steer(state, dir)) return;
      if (wasPaused) { ctx.paused(false); say(t('resumed')); }
      begin();
    }

    var start = null;
    canvas.addEventListener('pointerdown', function (e) { start = { x: e.clientX, y: e.clientY }; canvas.focus(); });
    canvas.addEventListener('pointerup', function (e) {
      if (!start) return;
      var dx = e.clientX - start.x, dy = e.clientY - start.y;
      start = null;
      if (Math.max(Math.abs(dx), Math.abs(dy)) < 20) { if (!running && !state.dead) begin(); return; }
      steer(Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'right' : 'left') : (dy > 0 ? 'down' : 'up'));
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
        if (e.key === 'n' || e.key === 'N') { newGame(); return true; }
        if (e.key === 'p' || e.key === 'P') { if (state.paused) resume(); else pause(); return true; }
        if (e.key === 'Escape') { if (!running) return false; pause(); return true; }
        if (!forField(e)) return false;
        var k = KEYS[e.key] || KEYS[e.key.toLowerCase()];
        if (k) { steer(k); return true; }
        if (e.key === ' ') { togglePause(); return true; }
        return false;
      },
      togglePause: togglePause,
      newGame: newGame, pause: pause,
      shown: draw,
      state: function () { return state; }, draw: draw
    };
  }

  U.games.snake = { id: 'snake', color: '#22b07d', glyph: 'gsnake', create: create };
})(window);
