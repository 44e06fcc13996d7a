// Starts the page: the scripts stand at the end of <body>, so #app already exists.
(function (root) {
  'use strict';
  function start() { root.TembrixUI.shell.build(); }
  if (document.getElementById('app')) start();
  else document.addEventListener('DOMContentLoaded', start);
})(window);
