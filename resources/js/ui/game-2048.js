// 2048 on the page: board rendering, slides, keys and swipes, and the unfinished game kept across reloads.
(function (root) {
  'use strict';
  var U = root.TembrixUI, L = root.TembrixGames['2048'], el = U.el;
  var KEYS = { ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down', a: 'left', d: 'right', w: 'up', s: 'down' };
  var SLIDE_MS = 100; // as long as the tiles' transition in 2048.css
  var SAVE_KEY = '2048';

  function reducedMotion() {
    return !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches);
  }

  function create(ctx) {
    var t = ctx.t, state, keepGoing = false, ended = false, startBest = 0, slideTimer = null;
    var board = el('div', { class: 'b2048', tabindex: '0', role: 'application', 'aria-label': t('g2048.board') });
    for (var i = 0; i < 16; i++) board.appendChild(el('div', { class: 'cell' }));
    var layer = el('div', { class: 'tiles' });
    board.appendChild(layer);
    var live = el('div', { class: 'sr-only', 'aria-live': 'polite' });
    ctx.root.appendChild(board);
    ctx.root.appendChild(live);

    function say(text) { live.textContent = text; }

    // The game's own keys (arrows, WASD) act when the board or nothing has the focus: a focused
    // button keeps Enter, Space and the rest for itself.
    function forBoard(e) {
      var target = e.target;
      return !target || target === document.body || target === document.documentElement || board.contains(target);
    }

    // Lengths in squares of the board, from its --cell and --gap (see 2048.css for why a tile
    // holds no custom property of its own).
    function squares(n) { return 'calc(' + n + ' * (var(--cell) + var(--gap)))'; }

    function tile(v, idx) {
      var node = el('div', { class: 'tile v' + (v > 2048 ? 'big' : v) + (v >= 1024 ? ' small' : ''), text: String(v) });
      node.style.left = 'calc(var(--gap) + ' + squares(idx % 4) + ')';
      node.style.top = 'calc(var(--gap) + ' + squares(Math.floor(idx / 4)) + ')';
      return node;
    }

    function drawBoard(info) {
      layer.textContent = '';
      state.board.forEach(function (v, idx) {
        if (!v) return;
        var node = tile(v, idx);
        if (info && info.added === idx) node.classList.add('new');
        if (info && info.merged.indexOf(idx) >= 0) node.classList.add('merged');
        layer.appendChild(node);
      });
    }

    // The tiles of the old board move from where they were to where they land; then the board
    // is drawn as it now is, merged and new tiles popping.
    function render(info) {
      if (slideTimer) { clearTimeout(slideTimer); slideTimer = null; }
      if (info && info.slides && info.slides.length && !reducedMotion()) {
        layer.textContent = '';
        var moving = info.slides.map(function (s) { var node = tile(s.value, s.from); layer.appendChild(node); return node; });
        void layer.offsetWidth; // the start positions are styled before they change
        moving.forEach(function (node, k) {
          var s = info.slides[k];
          node.style.transform = 'translate(' + squares(s.to % 4 - s.from % 4) + ', ' + squares(Math.floor(s.to / 4) - Math.floor(s.from / 4)) + ')';
        });
        slideTimer = setTimeout(function () { slideTimer = null; drawBoard(info); }, SLIDE_MS);
      } else drawBoard(info);
      ctx.refresh();
    }

    function save() {
      U.store.setSaved(SAVE_KEY, state.over || !state.moves ? null : L.snapshot(state, keepGoing));
    }

    function focusBoard() {
      if (ctx.isActive() && !board.contains(document.activeElement)) board.focus({ preventScroll: true });
    }

    function start(fresh, keep) {
      state = fresh; keepGoing = keep; ended = false;
      ctx.clearVeil();
      startBest = ctx.best('2048') || 0;
      render({ added: -1, merged: [] });
    }

    function newGame() {
      start(L.create(), false);
      Array.prototype.forEach.call(layer.children, function (x) { x.classList.add('new'); });
      save();
      focusBoard();
    }

    function finish(won) {
      ended = true;
      ctx.submit('2048', state.score);
      var title = won ? t('youWin') : t('gameOver');
      say(t('endScore', title, state.score));
      ctx.end({
        title: title, label: t('score'), value: state.score,
        best: ctx.fmtBest('2048'), newBest: state.score > startBest,
        again: newGame,
        extra: won ? [el('button', { class: 'btn', onclick: keepPlaying }, [t('keepGoing')])] : []
      });
    }

    function keepPlaying() {
      ctx.clearVeil();
      keepGoing = true; ended = false;
      save();
      if (L.ending(state, keepGoing) === 'over') finish(false);
      else focusBoard();
    }

    function go(dir) {
      if (ended) return;
      var r = L.move(state, dir);
      if (!r.moved) return;
      state = r.state;
      render(r);
      if (r.gained) ctx.submit('2048', state.score);
      save();
      var end = L.ending(state, keepGoing);
      if (end) finish(end === 'win');
      else say(r.gained ? t('g2048.merged', t('dir.' + dir), r.gained, state.score) : t('g2048.moved', t('dir.' + dir), state.score));
    }

    // swipes (mouse or touch)
    var swipe = null;
    board.addEventListener('pointerdown', function (e) { swipe = { x: e.clientX, y: e.clientY }; board.focus(); });
    board.addEventListener('pointerup', function (e) {
      if (!swipe) return;
      var dx = e.clientX - swipe.x, dy = e.clientY - swipe.y;
      swipe = null;
      if (Math.max(Math.abs(dx), Math.abs(dy)) < 24) return;
      go(Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'right' : 'left') : (dy > 0 ? 'down' : 'up'));
    });

    // An unfinished game from the last session comes back as it was left.
    var back = L.restore(U.store.saved(SAVE_KEY));
    if (back) {
      start(back.state, back.keepGoing);
      if (L.ending(state, keepGoing) === 'win') finish(true);
    } else newGame();

    return {
      stats: function () {
        var best = ctx.best('2048');
        return [{ label: t('score'), value: state.score }, { label: t('best'), value: Math.max(best || 0, state.score) }];
      },
      onKey: function (e) {
        if (e.key === 'n' || e.key === 'N') { newGame(); return true; }
        if (!forBoard(e)) return false;
        var k = KEYS[e.key] || KEYS[e.key.toLowerCase()];
        if (k) { go(k); return true; }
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
