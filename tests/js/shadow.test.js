// Box shadows read from CSS and the nine-slice image that paints them round the Snake board.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { load, plain } = require('./_load');

const S = load('core/shadow.js').Tembrix.shadow;

test('reads the layers of a shadow list as CSS writes them and as WebKit computes them', () => {
  const cases = [
    ['0 1px 2px rgba(20, 22, 40, .06), 0 6px 20px rgba(20, 22, 40, .08)',
      [{ x: 0, y: 1, blur: 2, spread: 0, color: 'rgba(20, 22, 40, .06)' }, { x: 0, y: 6, blur: 20, spread: 0, color: 'rgba(20, 22, 40, .08)' }]],
    ['rgba(0, 0, 0, 0.3) 0px 1px 2px 0px, rgba(0, 0, 0, 0.35) 0px 8px 24px 0px',
      [{ x: 0, y: 1, blur: 2, spread: 0, color: 'rgba(0, 0, 0, 0.3)' }, { x: 0, y: 8, blur: 24, spread: 0, color: 'rgba(0, 0, 0, 0.35)' }]],
    ['-2px 3px #000', [{ x: -2, y: 3, blur: 0, spread: 0, color: '#000' }]],
    ['1px 1px 4px -1px color-mix(in srgb, red 20%, transparent)',
      [{ x: 1, y: 1, blur: 4, spread: -1, color: 'color-mix(in srgb, red 20%, transparent)' }]]
  ];
  for (const [text, want] of cases) assert.deepStrictEqual(plain(S.parse(text)), want, text);
});

test('leaves to CSS what the image does not draw', () => {
  for (const text of ['none', '', 'inset 0 1px 2px red', '0 1px 2px red, inset 0 0 3px blue', '0 1em 2px red',
    '0 1px -2px red', '0 1px', '1px red', '0 1px 2px 3px 4px red', '0 1px 2px red blue', undefined]) {
    assert.strictEqual(S.parse(text), null, String(text));
  }
});

test('the image reaches as far as the farthest layer and is cut past the corners', () => {
  // 20px of blur is drawn out to 30px, after 6px of offset; the corner of 16px comes before it.
  const shadows = S.parse('0 1px 2px red, 0 6px 20px blue');
  assert.strictEqual(S.reach(shadows), 36);
  assert.strictEqual(S.reach(S.parse('-5px 0 0 4px red')), 9, 'offset and spread, no blur');
  const patch = S.ninePatch(shadows, 16, 1);
  assert.deepStrictEqual(plain(patch), { outset: 36, slicePx: 52, size: 105, slice: 52, shape: { x: 36, y: 36, w: 33, h: 33, r: 16 } });
  // At scale 2 the image has twice the pixels and is cut at twice the place; in CSS px it is the same.
  const sharp = S.ninePatch(shadows, 16, 2);
  assert.strictEqual(sharp.size, 210);
  assert.strictEqual(sharp.slice, 104);
  assert.strictEqual(sharp.slicePx, 52);
  // The box in the image keeps its whole corners apart: a middle of one px between them.
  assert.strictEqual(patch.shape.w - 2 * patch.shape.r, 1);
});
