// The native side: posting script messages when the app hosts the page; nothing in a plain browser.
(function (root) {
  'use strict';
  var U = root.TembrixUI = root.TembrixUI || {};

  function handler(name) {
    try {
      var h = root.webkit && root.webkit.messageHandlers;
      return h && h[name] ? h[name] : null;
    } catch (e) { return null; }
  }

  function post(name, body) {
    var h = handler(name);
    if (!h) return false;
    try { h.postMessage(body); return true; } catch (e) { return false; }
  }

  U.native = {
    available: function () { return !!handler('store'); },
    has: function (name) { return !!handler(name); },
    post: post
  };
})(window);
