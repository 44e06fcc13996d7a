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

  // ---- Two players over the LAN (Concentration) ----
  // The host deals from a seed it sends, so both sides lay out the same deck; players take turns,
  // a pair scores and plays again, a miss passes the turn. Player 0 is the host, 1 the guest.
  function seeded(seed) {
    var a = seed >>> 0;
    return function () {
      a = (a + 0x6d2b79f5) >>> 0;
      var t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }

  function duel(sizeName, seed, first) {
    var s = create(size(sizeName).pairs, seeded(seed));
    s.size = SIZES[sizeName] ? sizeName : '4x5';
    s.seed = seed >>> 0;
    s.first = first === 1 ? 1 : 0;
    s.turn = s.first;
    s.scores = [0, 0];
    s.flips = [];
    return s;
  }

  // `who` turns card idx; returns what flip returns, and 'ignored' out of turn.
  function duelFlip(s, idx, who) {
    if (s.over || who !== s.turn) return 'ignored';
    var r = flip(s, idx);
    if (r === 'ignored') return r;
    s.flips.push(idx);
    if (r === 'match') s.scores[who]++;
    if (r === 'miss') s.turn = 1 - who;
    return r;
  }

  // The game as the flips since the deal make it, or null when one of them could not be played.
  function replay(sizeName, seed, first, flips) {
    var s = duel(sizeName, seed, first);
    for (var i = 0; i < flips.length; i++) if (duelFlip(s, flips[i], s.turn) === 'ignored') return null;
    return s;
  }

  // 0 or 1 once the game is over with a winner, -1 for a tie, null while it goes on.
  function winner(s) {
    if (!s.over) return null;
    return s.scores[0] === s.scores[1] ? -1 : s.scores[0] > s.scores[1] ? 0 : 1;
  }

  // The frames of a game over the LAN: "game" (the host's deal, and every flip since when a
  // dropped guest comes back), "flip" (n: the flips before it, so a stale one is dropped), "again".
  var TOKEN_RE = /^[0-9a-f]{8,64}$/;
  function netGame(token, s, round) {
    return { t: 'game', token: String(token), size: s.size, seed: s.seed, first: s.first, flips: s.flips.slice(), round: round | 0 };
  }
  function netFlip(i, n) { return { t: 'flip', i: i, n: n }; }
  function isIndex(v, max) { return typeof v === 'number' && Math.floor(v) === v && v >= 0 && v < max; }
  function netRead(d) {
    if (!d || typeof d !== 'object' || Array.isArray(d)) return null;
    switch (d.t) {
      case 'game': {
        if (typeof d.token !== 'string' || !TOKEN_RE.test(d.token) || !SIZES[d.size]) return null;
        if (!isIndex(d.seed, 4294967296) || (d.first !== 0 && d.first !== 1) || !Array.isArray(d.flips)) return null;
        var count = SIZES[d.size].pairs * 2;
        if (!d.flips.every(function (i) { return isIndex(i, count); })) return null;
        var s = replay(d.size, d.seed, d.first, d.flips);
        if (!s) return null;
        return { t: 'game', token: d.token, state: s, round: typeof d.round === 'number' && d.round >= 1 ? d.round | 0 : 1 };
      }
      case 'flip':
        if (!isIndex(d.i, 36)) return null;
        return { t: 'flip', i: d.i, n: typeof d.n === 'number' ? d.n : -1 };
      case 'again': return { t: 'again' };
      default: return null;
    }
  }

  G.memory = {
    create: create, flip: flip, hideMiss: hideMiss, shuffle: shuffle,
    SIZES: SIZES, SIZE_ORDER: SIZE_ORDER, size: size, step: step,
    seeded: seeded, duel: duel, duelFlip: duelFlip, replay: replay, winner: winner,
    net: { game: netGame, flip: netFlip, again: function () { return { t: 'again' }; }, read: netRead }
  };
})(typeof window !== 'undefined' ? window : globalThis);
