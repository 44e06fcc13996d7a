// How long Reversi's levels take a move on this machine: each level plays a few games against the
// medium one and prints the median and slowest move. The page runs its scripts without a JIT
// (JSC_useJIT=0); `node --jitless` comes nearer that than node's default.
//   node --jitless bench/game/reversi_search_bench.js [GAMES]
'use strict';
const path = require('path');
const vm = require('vm');
const fs = require('fs');

const ctx = vm.createContext({});
vm.runInContext(fs.readFileSync(path.join(__dirname, '../../resources/js/games/reversi-logic.js'), 'utf8'), ctx);
const R = ctx.TembrixGames.reversi;
const games = Number(process.argv[2]) || 2;
for (const level of R.LEVELS) {
  const times = [];
  let won = 0;
  for (let g = 0; g < games; g++) {
    const s = R.create(), me = g % 2 ? 2 : 1;
    while (!s.over) {
      const mine = s.turn === me, start = process.hrtime.bigint();
      const move = R.levelMove(s, mine ? level : 'medium');
      if (mine) times.push(Number(process.hrtime.bigint() - start) / 1e6);
      R.play(s, move);
    }
    if (R.winner(s) === me) won++;
  }
  times.sort((a, b) => a - b);
  console.log(`${level}: median ${times[times.length >> 1].toFixed(1)} ms, slowest ${times[times.length - 1].toFixed(1)} ms ` +
              `a move (${times.length} moves); won ${won} of ${games} against medium`);
}
