// The best-scores record: { v: 1, best: { key: number }, prefs: { theme, game, 'game-what': choice },
// saved: { game: unfinished game } } (saved only while there is one). No DOM.
// Reads any injected or stored value safely, merges, updates, and serialises for "store".
(function (root) {
  'use strict';
  var T = root.Tembrix = root.Tembrix || {};
  var KEY_RE = /^[a-z0-9][a-z0-9-]{0,31}$/;
  var THEMES = ['system', 'light', 'dark'];
  var RESERVED = ['v', 'best', 'scores', 'prefs', 'theme', 'version', 'saved'];
  var SAVED_MAX_CHARS = 4096; // an unfinished game is a few hundred characters; its game checks the rest
  var LOWER_IS_BETTER = /^(mines-|memory)/; // times and move counts

  function isObj(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  function validScore(v) { return typeof v === 'number' && isFinite(v) && v >= 0 && v < 1e12; }

  function lowerIsBetter(key) { return LOWER_IS_BETTER.test(key); }

  function isBetter(key, a, b) { // is a better than b (b may be undefined)?
    if (!validScore(a)) return false;
    if (!validScore(b)) return true;
    return lowerIsBetter(key) ? a < b : a > b;
  }

  function empty() { return { v: 1, best: {}, prefs: { theme: 'system' } }; }

  function copyScores(from, into) {
    if (!isObj(from)) return;
    Object.keys(from).forEach(function (k) {
      if (KEY_RE.test(k) && validScore(from[k]) && isBetter(k, from[k], into[k])) into[k] = from[k];
    });
  }

  // Accepts anything: an object, a JSON text, the old flat shape { "2048": 512 }, garbage.
  function normalize(input) {
    var r = empty();
    var v = input;
    if (typeof v === 'string') {
      try { v = JSON.parse(v); } catch (e) { return r; }
    }
    if (!isObj(v)) return r;
    if (isObj(v.best)) copyScores(v.best, r.best);
    else if (isObj(v.scores)) copyScores(v.scores, r.best);
    else { // old flat shape: scores at the top level
      var flat = {};
      Object.keys(v).forEach(function (k) { if (RESERVED.indexOf(k) < 0) flat[k] = v[k]; });
      copyScores(flat, r.best);
    }
    copySaved(v.saved, r);
    var prefs = isObj(v.prefs) ? v.prefs : {};
    var theme = typeof prefs.theme === 'string' ? prefs.theme : v.theme;
    r.prefs.theme = THEMES.indexOf(theme) >= 0 ? theme : 'system';
    if (typeof prefs.game === 'string' && KEY_RE.test(prefs.game)) r.prefs.game = prefs.game;
    if (prefs.lang === 'en' || prefs.lang === 'tr') r.prefs.lang = prefs.lang;
    // A game's own choices, "game-what": a short word (a level, a deck size).
    Object.keys(prefs).forEach(function (k) {
      if (/^[a-z0-9]+-[a-z0-9-]{1,24}$/.test(k) && typeof prefs[k] === 'string' && KEY_RE.test(prefs[k])) r.prefs[k] = prefs[k];
    });
    if (typeof prefs.lanName === 'string' && prefs.lanName) r.prefs.lanName = prefs.lanName.slice(0, 40);
    return r;
  }

  function copySaved(from, into) {
    if (!isObj(from)) return;
    Object.keys(from).forEach(function (k) {
      if (KEY_RE.test(k) && isObj(from[k]) && JSON.stringify(from[k]).length <= SAVED_MAX_CHARS) setSaved(into, k, from[k]);
    });
  }

  // Keeps (or, with null, forgets) the unfinished game of `key`; the record carries "saved"
  // only while it holds one.
  function setSaved(record, key, game) {
    if (!KEY_RE.test(key)) return;
    if (game) { record.saved = record.saved || {}; record.saved[key] = game; return; }
    if (!record.saved) return;
    delete record.saved[key];
    if (!Object.keys(record.saved).length) delete record.saved;
  }

  // injected: window.__best (any value); stored: the localStorage text or null when absent.
  // The page's own stored copy is its newest: its prefs and unfinished games win. Scores keep the
  // better of both, so a reset (both emptied) starts empty and nothing is resurrected.
  function merge(injected, stored) {
    var a = normalize(injected);
    if (stored === null || stored === undefined) return a;
    var b = normalize(stored);
    copyScores(a.best, b.best);
    return b;
  }

  // Returns true when the score is a new best (and records it).
  function submit(record, key, score) {
    if (!KEY_RE.test(key) || !isBetter(key, score, record.best[key])) return false;
    record.best[key] = score;
    return true;
  }

  function setTheme(record, theme) {
    record.prefs.theme = THEMES.indexOf(theme) >= 0 ? theme : 'system';
    return record.prefs.theme;
  }

  function serialize(record) { return JSON.stringify(record); }

  T.record = {
    STORAGE_KEY: 'tembrix-best', THEMES: THEMES,
    empty: empty, normalize: normalize, merge: merge, submit: submit, setTheme: setTheme, setSaved: setSaved,
    serialize: serialize, isBetter: isBetter, lowerIsBetter: lowerIsBetter
  };
})(typeof window !== 'undefined' ? window : globalThis);
