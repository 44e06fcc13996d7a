// The page's copy of the best-scores record: read at start, kept in localStorage, posted with "store".
(function (root) {
  'use strict';
  var U = root.TembrixUI = root.TembrixUI || {};
  var R = root.Tembrix.record;

  function readLocal() {
    try { return root.localStorage.getItem(R.STORAGE_KEY); } catch (e) { return null; }
  }

  var record = R.merge(root.__best, readLocal());

  function save() {
    var text = R.serialize(record);
    try { root.localStorage.setItem(R.STORAGE_KEY, text); } catch (e) { /* storage may be off */ }
    U.native.post('store', text);
  }

  U.store = {
    get: function () { return record; },
    best: function (key) { return record.best[key]; },
    submit: function (key, score) { var isNew = R.submit(record, key, score); if (isNew) save(); return isNew; },
    theme: function () { return record.prefs.theme; },
    setTheme: function (t) { R.setTheme(record, t); save(); U.native.post('theme', Tembrix.messages.theme(t)); },
    setPref: function (k, v) { if (record.prefs[k] !== v) { record.prefs[k] = v; save(); } },
    saved: function (key) { return record.saved ? record.saved[key] : undefined; },
    // An unfinished game, stored with the record (null forgets it; nothing is stored when nothing changes).
    setSaved: function (key, game) {
      if (!game && !(record.saved && record.saved[key])) return;
      R.setSaved(record, key, game); save();
    },
    save: save
  };
})(window);
