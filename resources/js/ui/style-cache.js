// A WebKit workaround: game/webkit_workarounds.h says why and when it can go.
// Lets WebKit drop the styles it keeps for elements restyled in play.
// WebKit caches matched declarations per element, keyed by where the parent's
// custom properties sit in memory; a grid that computes its own (--cell,
// --cols) gets them anew at each restyle, so every restyle of a board adds
// entries that nothing uses again. They go only when the page's style sheets
// change, so the page changes a sheet of its own now and then: the next style
// change resolves the page afresh (a few milliseconds).
(function (root) {
  'use strict';
  var U = root.TembrixUI = root.TembrixUI || {};
  var sheet = null;

  U.releaseStyleCache = function () {
    if (!sheet) {
      sheet = document.createElement('style');
      document.head.appendChild(sheet);
    }
    sheet.textContent = sheet.textContent ? '' : '#style-cache-release {}';
    // Now rather than at the next frame, which a hidden page may not get for a while.
    void root.getComputedStyle(document.documentElement).color;
  };
})(window);
