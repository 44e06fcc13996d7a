// Score card: drawn on a canvas, shared as a PNG through "card" (copy or save), or downloaded in a browser.
(function (root) {
  'use strict';
  var U = root.TembrixUI = root.TembrixUI || {};
  var W = 800, H = 440;
  var FONT = 'system-ui, -apple-system, "Segoe UI", Cantarell, "Noto Sans", "DejaVu Sans", sans-serif';

  function roundRect(g, x, y, w, h, r) {
    g.beginPath();
    g.moveTo(x + r, y); g.arcTo(x + w, y, x + w, y + h, r); g.arcTo(x + w, y + h, x, y + h, r);
    g.arcTo(x, y + h, x, y, r); g.arcTo(x, y, x + w, y, r); g.closePath();
  }

  function logo(g, x, y, s) {
    g.save();
    g.translate(x, y); g.scale(s / 64, s / 64);
    g.fillStyle = 'rgba(255,255,255,.95)';
    roundRect(g, 4, 16, 56, 34, 17); g.fill();
    g.fillStyle = '#5a55f0';
    g.fillRect(15, 30, 14, 5); g.fillRect(19.5, 25.5, 5, 14);
    g.beginPath(); g.arc(43, 28, 3.6, 0, 7); g.arc(49, 36, 3.6, 0, 7); g.fill();
    g.restore();
  }

  // info: { title, gameColor, label, value, bestLabel, best, date, app }
  function draw(info) {
    var c = document.createElement('canvas');
    c.width = W; c.height = H;
    var g = c.getContext('2d');
    var bg = g.createLinearGradient(0, 0, W, H);
    bg.addColorStop(0, '#2b2a6b'); bg.addColorStop(1, info.gameColor || '#5a55f0');
    g.fillStyle = bg; g.fillRect(0, 0, W, H);
    g.fillStyle = 'rgba(255,255,255,.07)';
    g.beginPath(); g.arc(W - 90, 70, 180, 0, 7); g.fill();
    g.beginPath(); g.arc(120, H + 40, 160, 0, 7); g.fill();

    logo(g, 48, 34, 52);
    g.fillStyle = '#fff'; g.textBaseline = 'alphabetic';
    g.font = '700 26px ' + FONT; g.fillText(info.app, 112, 70);
    g.textAlign = 'right'; g.font = '500 20px ' + FONT; g.fillStyle = 'rgba(255,255,255,.8)';
    g.fillText(info.date, W - 48, 70);

    g.textAlign = 'left'; g.fillStyle = '#fff';
    g.font = '800 54px ' + FONT; g.fillText(info.title, 48, 170);
    g.font = '600 20px ' + FONT; g.fillStyle = 'rgba(255,255,255,.75)';
    g.fillText(info.label.toUpperCase(), 50, 240);
    g.font = '800 96px ' + FONT; g.fillStyle = '#fff';
    g.fillText(String(info.value), 46, 330);

    g.fillStyle = 'rgba(255,255,255,.14)';
    roundRect(g, 48, 362, 300, 44, 14); g.fill();
    g.fillStyle = '#fff'; g.font = '600 20px ' + FONT;
    g.fillText(info.bestLabel + ': ' + info.best, 66, 391);
    return c;
  }

  function filename(name) { return 'Tembrix ' + String(name).replace(/[\/\\:]/g, '-') + '.png'; }

  // how: "copy" | "save" (through the app) or "download" (plain browser).
  function share(how, canvas, name) {
    var data = canvas.toDataURL('image/png');
    if (how === 'download') {
      var a = document.createElement('a');
      a.href = data; a.download = filename(name);
      document.body.appendChild(a); a.click(); a.remove();
      return true;
    }
    var body = root.Tembrix.messages.card(how, data, name);
    return !!body && U.native.post('card', body);
  }

  U.card = { draw: draw, share: share };
})(window);
