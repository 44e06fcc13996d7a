// Snake: pure game logic (no DOM). The snake is a list of cells, head first.
(function (root) {
  'use strict';
  var G = root.TembrixGames = root.TembrixGames || {};
  var DIRS = { up: [0, -1], down: [0, 1], left: [-1, 0], right: [1, 0] };
  var OPPOSITE = { up: 'down', down: 'up', left: 'right', right: 'left' };

  function placeFood(state, rng) {
    var taken = {};
    state.snake.forEach(function (c) { taken[c.x + ',' + c.y] = true; });
    var free = [];
    for (var y = 0; y < state.h; y++) for (var x = 0; x < state.w; x++) if (!taken[x + ',' + y]) free.push({ x: x, y: y });
    if (!free.length) return null;
    return free[Math.floor(rng() * free.length)];
  }

  function create(opts, rng) {
    rng = rng || Math.random;
    opts = opts || {};
    var w = opts.w || 17, h = opts.h || 17;
    var cy = Math.floor(h / 2), cx = Math.floor(w / 4) + 2;
    var state = {
      w: w, h: h, dir: 'right', queue: [], score: 0, eaten: 0, dead: false, won: false, paused: false, ticks: 0,
      snake: [{ x: cx, y: cy }, { x: cx - 1, y: cy }, { x: cx - 2, y: cy }]
    };
    state.food = placeFood(state, rng);
    return state;
  }

  // Queue a turn; reversals and repeats are ignored; at most 3 pending turns.
  function turn(state, dir) {
    if (!DIRS[dir] || state.dead) return false;
    var last = state.queue.length ? state.queue[state.queue.length - 1] : state.dir;
    if (dir === last || dir === OPPOSITE[last] || state.queue.length >= 3) return false;
    state.queue.push(dir);
    return true;
  }

  function pause(state) {
    if (state.dead || state.won) return false;
    state.paused = true;
    return true;
  }

  // A direction from the keyboard or a swipe: the turn is queued and the snake runs on, out of
  // a pause too. Returns whether the snake now runs (false once the game is over).
  function steer(state, dir) {
    if (state.dead || state.won) return false;
    turn(state, dir);
    state.paused = false;
    return true;
  }

  // Advance one tick (none while paused). Returns { ate, died }.
  function step(state, rng) {
    rng = rng || Math.random;
    if (state.dead || state.won || state.paused) return { ate: false, died: false };
    if (state.queue.length) state.dir = state.queue.shift();
    var d = DIRS[state.dir];
    var head = { x: state.snake[0].x + d[0], y: state.snake[0].y + d[1] };
    var ate = !!state.food && head.x === state.food.x && head.y === state.food.y;
    state.ticks++;
    if (head.x < 0 || head.y < 0 || head.x >= state.w || head.y >= state.h) { state.dead = true; return { ate: false, died: true }; }
    var body = ate ? state.snake : state.snake.slice(0, -1); // the tail moves away unless we grow
    for (var i = 0; i < body.length; i++) {
      if (body[i].x === head.x && body[i].y === head.y) { state.dead = true; return { ate: false, died: true }; }
    }
    state.snake.unshift(head);
    if (!ate) state.snake.pop();
    else {
      state.eaten++;
      state.score += 10;
      state.food = placeFood(state, rng);
      if (!state.food) state.won = true;
    }
    return { ate: ate, died: false };
  }

  // Milliseconds per tick: speeds up as the snake grows.
  function interval(state) { return Math.max(65, 150 - state.eaten * 4); }

  G.snake = { DIRS: DIRS, create: create, turn: turn, pause: pause, steer: steer, step: step, interval: interval, placeFood: placeFood };
})(typeof window !== 'undefined' ? window : globalThis);
