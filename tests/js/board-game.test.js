// The match two pages play over the LAN, shared by the board games: score, rematch, what is kept.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, plain } = require('./_load');

const ctx = load('ui/board-game.js');
const B = ctx.TembrixUI.boardGame;
const t = (k) => k;

test('the score reads from this side: the host\'s wins first for the host, the guest\'s for the guest', () => {
  const net = B.match();
  assert.strictEqual(B.scoreText(net, true), '');
  const cases = [[[2, 1], true, ' \u00b7 2\u20131'], [[2, 1], false, ' \u00b7 1\u20132'], [[0, 3], true, ' \u00b7 0\u20133']];
  for (const [score, host, want] of cases) assert.strictEqual(B.scoreText({ ...net, score }, host), want, `${score} ${host}`);
});

test('a new round begins only once both asked, and each asks again for the next', () => {
  const toasts = [];
  ctx.toast = (m) => toasts.push(m);
  const net = B.match();
  net.meAgain = true;
  assert.strictEqual(B.rematch(net), false);
  assert.strictEqual(net.round, 1);
  B.theyAsked(net, t);
  assert.deepStrictEqual(toasts, [], 'no toast when this side had asked first');
  assert.strictEqual(B.rematch(net), true);
  assert.deepStrictEqual([net.round, net.meAgain, net.themAgain], [2, false, false]);
  assert.strictEqual(B.rematch(net), false);
  B.theyAsked(net, t);
  assert.deepStrictEqual(toasts, ['lanWantsRematch']);
  assert.strictEqual(B.rematch(net), false);
});

test('a kept match comes back with its round and score, not tied to the one that goes on', () => {
  const net = { ...B.match(), round: 3, score: [1, 2] };
  const kept = B.keep(net);
  net.score[0] = 9;
  const back = B.match();
  B.restore(back, kept);
  assert.deepStrictEqual(plain([back.round, back.score]), [3, [1, 2]]);
  kept.score[1] = 7;
  assert.deepStrictEqual(plain(back.score), [1, 2]);
});
