// Minesweeper: pure game logic (no DOM). Mines are laid at the first reveal, away from it.
(function (root) {
  'use strict';
  var G = root.TembrixGames = root.TembrixGames || {};
  // The classic levels, smallest first.
  var LEVELS = {
    beginner: { w: 9, h: 9, mines: 10 },
    intermediate: { w: 16, h: 16, mines: 40 },
    expert: { w: 30, h: 16, mines: 99 }
  };
  var ORDER = ['beginner', 'intermediate', 'expert'];

  function create(level) {
    var L = typeof level === 'string' ? LEVELS[level] || LEVELS.beginner : level || LEVELS.beginner;
    var cells = [];
    for (var i = 0; i < L.w * L.h; i++) cells.push({ mine: false, n: 0, open: false, flag: false });
    return {
      w: L.w, h: L.h, mines: L.mines, cells: cells, laid: false, over: false, won: false,
      opened: 0, flags: 0, boom: -1
    };
  }

  function neighbors(s, idx) {
    var x = idx % s.w, y = Math.floor(idx / s.w), out = [];
    for (var dy = -1; dy <= 1; dy++) for (var dx = -1; dx <= 1; dx++) {
      if (!dx && !dy) continue;
      var nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < s.w && ny < s.h) out.push(ny * s.w + nx);
    }
    return out;
  }

  // Lay the mines anywhere except `safe` (and its neighbours while there is room), then count.
  function lay(s, safe, rng) {
    var keep = {};
    keep[safe] = true;
    if (s.w * s.h - s.mines >= 9) neighbors(s, safe).forEach(function (n) { keep[n] = true; });
    var spots = [];
    for (var i = 0; i < s.cells.length; i++) if (!keep[i]) spots.push(i);
    for (var m = 0; m < s.mines && spots.length; m++) {
      var k = Math.floor(rng() * spots.length);
      s.cells[spots[k]].mine = true;
      spots.splice(k, 1);
    }
    s.cells.forEach(function (c, idx) {
      c.n = neighbors(s, idx).filter(function (n) { return s.cells[n].mine; }).length;
    });
    s.laid = true;
  }

  function checkWin(s) {
    if (!s.over && s.opened === s.w * s.h - s.mines) {
      s.over = true; s.won = true;
      s.cells.forEach(function (c) { if (c.mine && !c.flag) { c.flag = true; s.flags++; } });
    }
  }

  // Open a cell (flood-filling zeros). Returns the list of opened indices; sets over/won/boom.
  function reveal(s, idx, rng) {
    rng = rng || Math.random;
    var c = s.cells[idx];
    if (!c || s.over || c.open || c.flag) return [];
    if (!s.laid) lay(s, idx, rng);
    if (c.mine) {
      c.open = true; s.over = true; s.boom = idx;
      return [idx];
    }
    var opened = [], stack = [idx];
    while (stack.length) {
      var i = stack.pop(), cell = s.cells[i];
      if (cell.open || cell.flag || cell.mine) continue;
      cell.open = true; s.opened++; opened.push(i);
      if (cell.n === 0) neighbors(s, i).forEach(function (n) { if (!s.cells[n].open) stack.push(n); });
    }
    checkWin(s);
    return opened;
  }

  function toggleFlag(s, idx) {
    var c = s.cells[idx];
    if (!c || s.over || c.open) return false;
    c.flag = !c.flag;
    s.flags += c.flag ? 1 : -1;
    return true;
  }

  // On an open number whose flags match it, open the other neighbours.
  function chord(s, idx, rng) {
    var c = s.cells[idx];
    if (!c || !c.open || s.over || !c.n) return [];
    var around = neighbors(s, idx);
    var flags = around.filter(function (n) { return s.cells[n].flag; }).length;
    if (flags !== c.n) return [];
    var opened = [];
    around.forEach(function (n) { opened = opened.concat(reveal(s, n, rng)); });
    return opened;
  }

  // Whether a level's grid fits a play area of width x height (pixels, around the grid's `frame`)
  // with cells of at least `minCell`. The first level is always offered: its cells shrink instead.
  function fits(level, width, height, minCell, frame) {
    var L = LEVELS[level];
    if (!L) return false;
    if (level === ORDER[0]) return true;
    return L.w * minCell + frame <= width && L.h * minCell + frame <= height;
  }

  // What a cell shows, for its name: 'hidden', 'flagged', 'wrongFlag' (after a loss), 'mine',
  // 'boom' (the one that went off), 'empty', or its number.
  function cellState(s, idx) {
    var c = s.cells[idx];
    if (c.open) {
      if (c.mine) return idx === s.boom ? 'boom' : 'mine';
      return c.n || 'empty';
    }
    if (c.flag) return s.over && !s.won && !c.mine ? 'wrongFlag' : 'flagged';
    return s.over && c.mine ? 'mine' : 'hidden';
  }

  G.mines = { LEVELS: LEVELS, ORDER: ORDER, fits: fits, cellState: cellState, create: create, neighbors: neighbors, lay: lay, reveal: reveal, toggleFlag: toggleFlag, chord: chord };
})(typeof window !== 'undefined' ? window : globalThis);
