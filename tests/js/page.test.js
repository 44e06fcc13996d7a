// The shipped page: classic scripts only, every referenced file present, no network, logic files free of DOM.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const RES = path.join(__dirname, '..', '..', 'resources');
const html = fs.readFileSync(path.join(RES, 'game.html'), 'utf8');

function walk(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? walk(path.join(dir, e.name)) : [path.join(dir, e.name)]);
}

test('game.html loads classic scripts and styles that exist beside it', () => {
  const refs = [...html.matchAll(/(?:src|href)="([^"]+)"/g)].map((m) => m[1]);
  assert.ok(refs.length > 10);
  for (const r of refs) assert.ok(fs.existsSync(path.join(RES, r)), r);
  assert.ok(!/type="module"/.test(html));
  for (const f of walk(path.join(RES, 'js'))) assert.ok(!/^\s*(import|export)\s/m.test(fs.readFileSync(f, 'utf8')), f);
});

test('no external resources: no remote URLs but the about link and SVG namespaces', () => {
  for (const f of walk(RES)) {
    const text = fs.readFileSync(f, 'utf8');
    const urls = (text.match(/(?:https?:)?\/\/[a-z0-9.-]+\.[a-z]{2,}[^\s"')]*/gi) || [])
      .filter((u) => !u.startsWith('http://www.w3.org/') && u !== 'https://tembrix.app/');
    assert.deepStrictEqual(urls, [], f);
    assert.ok(!/@import|@font-face|fetch\(|XMLHttpRequest|WebSocket/.test(text), f);
  }
});

test('game and core logic files touch no DOM', () => {
  for (const dir of ['games', 'core']) {
    for (const f of walk(path.join(RES, 'js', dir))) {
      const code = fs.readFileSync(f, 'utf8').replace(/\/\/.*$/gm, '');
      assert.ok(!/\b(document|localStorage|navigator)\b/.test(code), f);
    }
  }
});
