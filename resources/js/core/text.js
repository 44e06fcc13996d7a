// Text helpers without DOM: turn "one char per UTF-8 byte" strings (what atob gives) back into text.
(function (root) {
  'use strict';
  var T = root.Tembrix = root.Tembrix || {};

  // A string whose chars are all <= 0xFF and form valid UTF-8 is decoded; anything else is returned as is,
  // so text that already is proper text (or is Latin-1 that is not UTF-8) survives unchanged.
  function fromByteChars(s) {
    if (typeof s !== 'string') return s;
    var high = false;
    for (var i = 0; i < s.length; i++) {
      var c = s.charCodeAt(i);
      if (c > 0xff) return s;
      if (c > 0x7f) high = true;
    }
    if (!high || typeof TextDecoder !== 'function') return s;
    var bytes = new Uint8Array(s.length);
    for (var j = 0; j < s.length; j++) bytes[j] = s.charCodeAt(j);
    try {
      return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (e) {
      return s;
    }
  }

  // Decode every string (keys included) of a parsed JSON value.
  function deepFromByteChars(v, depth) {
    depth = depth || 0;
    if (depth > 32) return v;
    if (typeof v === 'string') return fromByteChars(v);
    if (Array.isArray(v)) return v.map(function (x) { return deepFromByteChars(x, depth + 1); });
    if (v && typeof v === 'object') {
      var out = {};
      Object.keys(v).forEach(function (k) { out[fromByteChars(k)] = deepFromByteChars(v[k], depth + 1); });
      return out;
    }
    return v;
  }

  // Shorten to at most n code points, with an ellipsis; strips control characters.
  function clip(s, n) {
    s = String(s == null ? '' : s).replace(/[\u0000-\u001f\u007f]/g, ' ').trim();
    var chars = Array.from(s);
    return chars.length > n ? chars.slice(0, n - 1).join('') + '\u2026' : s;
  }

  T.text = { fromByteChars: fromByteChars, deepFromByteChars: deepFromByteChars, clip: clip };
})(typeof window !== 'undefined' ? window : globalThis);
