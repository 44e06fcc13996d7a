// The page's toast(text): short notices, also used by the native side for score-card outcomes.
(function (root) {
  'use strict';
  function toast(text) {
    var box = document.getElementById('toasts');
    if (!box) return;
    var t = document.createElement('div');
    t.className = 'toast';
    t.setAttribute('role', 'status');
    t.textContent = root.Tembrix.text.clip(root.Tembrix.text.fromByteChars(String(text == null ? '' : text)), 160);
    box.appendChild(t);
    while (box.children.length > 3) box.removeChild(box.firstChild);
    setTimeout(function () { t.classList.add('out'); }, 2600);
    setTimeout(function () { if (t.parentNode) t.parentNode.removeChild(t); }, 2900);
  }
  root.toast = toast;
})(window);
