// Reads the text of a tembrix:// sign-in callback URL: who signed in, or the error it carries. No DOM.
(function (root) {
  'use strict';
  var T = root.Tembrix = root.Tembrix || {};
  var USER_KEYS = ['name', 'display_name', 'displayName', 'user', 'username', 'login', 'email'];

  function decodePart(s) {
    s = s.replace(/\+/g, ' ');
    try { return decodeURIComponent(s); } catch (e) { return s; }
  }

  function params(text) {
    var out = {};
    var q = text.indexOf('?');
    var h = text.indexOf('#');
    var parts = [];
    if (q >= 0) parts.push(text.slice(q + 1, h > q ? h : undefined));
    if (h >= 0) parts.push(text.slice(h + 1));
    parts.forEach(function (p) {
      p.split('&').forEach(function (pair) {
        if (!pair) return;
        var eq = pair.indexOf('=');
        var k = decodePart(eq < 0 ? pair : pair.slice(0, eq));
        var v = decodePart(eq < 0 ? '' : pair.slice(eq + 1));
        if (k && !Object.prototype.hasOwnProperty.call(out, k)) out[k] = v;
      });
    });
    return out;
  }

  // Returns { user: text or null, error: text or null }. Never throws, whatever the input.
  function parse(raw) {
    var text = T.text.fromByteChars(typeof raw === 'string' ? raw : String(raw == null ? '' : raw));
    if (text.length > 8192) text = text.slice(0, 8192);
    var p = params(text);
    var error = p.error_description || p.error || null;
    if (error) return { user: null, error: T.text.clip(T.text.fromByteChars(error), 120) };
    for (var i = 0; i < USER_KEYS.length; i++) {
      var v = p[USER_KEYS[i]];
      if (v && v.trim()) return { user: T.text.clip(T.text.fromByteChars(v), 60), error: null };
    }
    return { user: null, error: null };
  }

  T.auth = { parse: parse, params: params };
})(typeof window !== 'undefined' ? window : globalThis);
