// Memory (pairs): pure game logic (no DOM). Cards carry a symbol number; two of each.
(function (root) {
  'use strict';
  var G = root.TembrixGames = root.TembrixGames || {};

  function shuffle(a, rng) {
    for (var i = a.length - 1; i > 0; i--) {
      var j = Math.floor(rng() * (i + 1));
      var t = a[i]; a[i] = a[j]; a[j] = t;
    }
    return a;
  }

  // The deck sizes on offer: columns x rows, and the best-score key of each (the 4 x 5 deck keeps
  // the key the single deck had, so its best stays).
  var SIZES = {
    '4x4': { cols: 4, rows: 4, pairs: 8, key: 'memory-4x4' },
    '4x5': { cols: 4, rows: 5, pairs: 10, key: 'memory' },
    '6x6': { cols: 6, rows: 6, pairs: 18, key: 'memory-6x6' }
  };
  var SIZE_ORDER = ['4x4', '4x5', '6x6'];
  function size(name) { return SIZES[name] || SIZES['4x5']; }

  // The card reached from idx by a step of (dx, dy) on a grid of `cols` columns, or idx at an edge.
  function step(idx, dx, dy, cols, count) {
    var x = idx % cols + dx, y = Math.floor(idx / cols) + dy, n = y * cols + x;
    return x < 0 || x >= cols || y < 0 || n >= count ? idx : n;
  }

  function create(pairs, rng) {
    rng = rng || Math.random;
    pairs = pairs || 10;
    var syms = [];
    for (var p = 0; p < pairs; p++) syms.push(p, p);
    shuffle(syms, rng);
    return {
      pairs: pairs, moves: 0, matched: 0, over: false, open: [],
      cards: syms.map(function (s) { return { sym: s, up: false, done: false }; })
    };
  }

  // Hide a pair that did not match (the UI calls this after showing it briefly, or on the next flip).
  function hideMiss(s) {
    if (s.open.length === 2) {
      s.open.forEach(function (i) { s.cards[i].up = false; });
      s.open = [];
      return true;
    }
    return false;
  }

  // Flip a card. Returns 'ignored' | 'first' | 'match' | 'miss'.
  function flip(s, idx) {
    var c = s.cards[idx];
    if (!c || s.over) return 'ignored';
    // any flip ends the showing of a missed pair, even one on a card that cannot turn
    if (s.open.length === 2) hideMiss(s);
    if (c.done || c.up) return 'ignored';
    c.up = true;
    s.open.push(idx);
    if (s.open.length === 1) return 'first';
    s.moves++;
    var a = s.cards[s.open[0]];
    if (a.sym === c.sym) {
      a.done = c.done = true;
      s.open = [];
      s.matched++;
      if (s.matched === s.pairs) s.over = true;
      return 'match';
    }
    return 'miss';
  }

  G.memory = {
    create: create, flip: flip, hideMiss: hideMiss, shuffle: shuffle,
    SIZES: SIZES, SIZE_ORDER: SIZE_ORDER, size: size, step: step
  };
})(typeof window !== 'undefined' ? window : globalThis);
