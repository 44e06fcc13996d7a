// Snake logic: moving, turning rules, eating and growing, wall and self collisions, food placement.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, rng } = require('./_load');

const S = load('games/snake-logic.js').TembrixGames.snake;

test('a new snake has three cells heading right and food off its body', () => {
  const s = S.create({ w: 17, h: 17 }, rng(1));
  assert.strictEqual(s.snake.length, 3);
  assert.strictEqual(s.dir, 'right');
  assert.ok(s.food);
  assert.ok(!s.snake.some((c) => c.x === s.food.x && c.y === s.food.y));
});

test('moves one cell per step; reversal and repeats are ignored', () => {
  const s = S.create({ w: 10, h: 10 }, rng(2));
  s.food = { x: 0, y: 0 };
  const head = { ...s.snake[0] };
  assert.strictEqual(S.turn(s, 'left'), false);
  assert.strictEqual(S.turn(s, 'right'), false);
  S.step(s);
  assert.deepStrictEqual({ ...s.snake[0] }, { x: head.x + 1, y: head.y });
  assert.strictEqual(S.turn(s, 'up'), true);
  assert.strictEqual(S.turn(s, 'down'), false, 'opposite of the queued turn');
  assert.strictEqual(S.turn(s, 'left'), true);
  S.step(s); S.step(s);
  assert.strictEqual(s.dir, 'left');
  assert.strictEqual(s.snake.length, 3);
});

test('eating grows the snake, scores and places new food', () => {
  const s = S.create({ w: 10, h: 10 }, rng(3));
  const h = s.snake[0];
  s.food = { x: h.x + 1, y: h.y };
  const r = S.step(s, rng(4));
  assert.ok(r.ate);
  assert.strictEqual(s.snake.length, 4);
  assert.strictEqual(s.score, 10);
  assert.ok(s.food && !s.snake.some((c) => c.x === s.food.x && c.y === s.food.y));
  assert.ok(S.interval(s) < S.interval({ eaten: 0 }));
});

test('hitting a wall ends the game', () => {
  const s = S.create({ w: 6, h: 6 }, rng(5));
  s.food = null;
  let died = false;
  for (let i = 0; i < 10 && !died; i++) died = S.step(s).died;
  assert.ok(died && s.dead);
  assert.strictEqual(S.step(s).died, false, 'no steps after death');
});

test('biting itself ends the game, moving into the leaving tail does not', () => {
  const s = S.create({ w: 10, h: 10 }, rng(6));
  s.food = null;
  s.snake = [{ x: 5, y: 5 }, { x: 4, y: 5 }, { x: 4, y: 6 }, { x: 5, y: 6 }, { x: 6, y: 6 }];
  s.dir = 'up'; s.queue = [];
  S.turn(s, 'left'); // head to (4,5): body
  assert.ok(S.step(s).died);

  const t = S.create({ w: 10, h: 10 }, rng(6));
  t.food = null;
  t.snake = [{ x: 5, y: 5 }, { x: 5, y: 6 }, { x: 4, y: 6 }, { x: 4, y: 5 }];
  t.dir = 'up'; t.queue = [];
  S.turn(t, 'left'); // head to (4,5), where the tail is leaving
  assert.strictEqual(S.step(t).died, false);
});

test('filling the board wins', () => {
  const s = S.create({ w: 2, h: 2 }, rng(7));
  s.snake = [{ x: 0, y: 0 }, { x: 0, y: 1 }, { x: 1, y: 1 }];
  s.dir = 'right'; s.queue = []; s.food = { x: 1, y: 0 };
  S.step(s);
  assert.ok(s.won);
  assert.strictEqual(s.food, null);
});

test('an arrow while paused resumes and takes that turn', () => {
  const s = S.create({ w: 10, h: 10 }, rng(8));
  s.food = null;
  const head = { ...s.snake[0] };
  assert.ok(S.pause(s));
  S.step(s);
  assert.deepStrictEqual({ ...s.snake[0] }, head, 'no step while paused');
  assert.ok(S.steer(s, 'up'));
  assert.strictEqual(s.paused, false);
  S.step(s);
  assert.deepStrictEqual({ ...s.snake[0] }, { x: head.x, y: head.y - 1 });
  s.dead = true;
  assert.strictEqual(S.steer(s, 'left'), false, 'nothing to resume once dead');
});
