// Helper for the node tests: runs page scripts (classic, DOM-free) in a fresh vm context.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const RES = path.join(__dirname, '..', '..', 'resources', 'js');

function load(...files) {
  const ctx = vm.createContext({ TextDecoder, console });
  for (const f of files) {
    const p = path.join(RES, f);
    vm.runInContext(fs.readFileSync(p, 'utf8'), ctx, { filename: p });
  }
  return ctx;
}

// Deterministic random numbers (mulberry32).
function rng(seed) {
  let a = seed >>> 0;
  return function () {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Values made inside the vm have other prototypes: round-trip through JSON before deepStrictEqual.
function plain(v) { return JSON.parse(JSON.stringify(v)); }

// A string as atob would give it: one char per UTF-8 byte.
function byteChars(s) { return Buffer.from(s, 'utf8').toString('latin1'); }

module.exports = { load, rng, plain, byteChars };
