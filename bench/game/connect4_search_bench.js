// How deep Connect Four's strongest player searches in its 150 ms a move, on this machine:
// it plays itself a few games and prints the depth it finished and the time it took, by phase
// of the game.   node bench/game/connect4_search_bench.js [GAMES]
'use strict';
const path = require('path');
const vm = require('vm');
const fs = require('fs');

const ctx = vm.createContext({});
vm.runInContext(fs.readFileSync(path.join(__dirname, '../../resources/js/games/connect4-logic.js'), 'utf8'), ctx);
const C = ctx.TembrixGames.connect4;
const games = Number(process.argv[2]) || 4;
const phases = { 'moves 0-9': [], 'moves 10-19': [], 'moves 20+': [] };
let slowest = 0;
for (let g = 0; g < games; g++) {
  const s = C.create(g % 2 ? 2 : 1);
  while (!s.winner && !s.draw) {
    const start = process.hrtime.bigint();
    const r = C.bestMove(s, 150);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    slowest = Math.max(slowest, ms);
    if (r.depth) phases[s.moves < 10 ? 'moves 0-9' : s.moves < 20 ? 'moves 10-19' : 'moves 20+'].push(r.depth);
    C.drop(s, r.col);
  }
}
for (const [phase, depths] of Object.entries(phases)) {
  if (!depths.length) continue;
  const mean = depths.reduce((a, b) => a + b, 0) / depths.length;
  console.log(`${phase}: depth min ${Math.min(...depths)}, mean ${mean.toFixed(1)}, max ${Math.max(...depths)} (${depths.length} searched moves)`);
}
console.log(`slowest move: ${slowest.toFixed(1)} ms`);
