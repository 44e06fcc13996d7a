// Test driver injected into a temporary copy of the page by page_screenshots.py (never shipped).
// window.__shot = { game, theme, native, check } is set by the injected head script.
(function () {
  'use strict';
  var cfg = window.__shot || {};
  var U = window.TembrixUI;
  var seed = 7;
  Math.random = function () { seed = (seed * 16807) % 2147483647; return (seed - 1) / 2147483646; };

  function inst() { return U.shell.current(); }

  var scenes = {
    '2048': function () {
      U.shell.open('2048');
      inst().setState({ board: [2, 4, 16, 2, 8, 32, 128, 4, 4, 64, 256, 1024, 0, 2, 512, 2048], score: 20148, won: true, over: false, moves: 900 });
    },
    snake: function () {
      U.shell.open('snake');
      var s = inst().state();
      s.snake = [{ x: 9, y: 6 }, { x: 8, y: 6 }, { x: 7, y: 6 }, { x: 6, y: 6 }, { x: 6, y: 7 }, { x: 6, y: 8 }, { x: 7, y: 8 }, { x: 8, y: 8 }, { x: 9, y: 8 }, { x: 10, y: 8 }, { x: 11, y: 8 }];
      s.food = { x: 13, y: 6 }; s.score = 80; s.eaten = 8;
      document.querySelector('.snake-hint').hidden = true;
      inst().draw();
      inst().stats && U.shell.open('snake');
    },
    mines: function () {
      U.shell.open('mines');
      var i = inst();
      i.onKey({ key: ' ' });
      var s = i.state();
      s.cells.forEach(function (c, idx) { if (c.mine && idx % 3 === 0) window.TembrixGames.mines.toggleFlag(s, idx); });
      i.paintAll();
    },
    memory: function () {
      U.shell.open('memory');
      var i = inst(), s = i.state();
      var pairs = {};
      s.cards.forEach(function (c, idx) { (pairs[c.sym] = pairs[c.sym] || []).push(idx); });
      [0, 1, 2].forEach(function (sym) { i.flip(pairs[sym][0]); i.flip(pairs[sym][1]); });
      i.flip(pairs[5][0]);
    },
    connect4: function () {
      U.shell.open('connect4');
      var i = inst();
      i.setMode('local');
      [3, 3, 4, 2, 5, 4, 2, 6, 1].forEach(function (c) { i.drop(c); });
    },
    menu: function () { U.shell.open('2048'); U.shell.openMenu(); },
    lobby: function () {
      U.shell.open('connect4');
      inst().setMode('lan');
      if (!window.webkit) return;
      window.__lan({ ev: 'peers', list: ['Studio #7', unescape(encodeURIComponent('Ayşe’nin Bilgisayarı #42'))] });
      window.__lan({ ev: 'error', text: 'Peer not found' });
    },
    end: function () {
      U.shell.open('snake');
      var s = inst().state();
      s.score = 120; s.eaten = 12;
      inst().onKey({ key: 'ArrowUp', preventDefault: function () {} });
    }
  };

  function check() {
    var log = window.__posted;
    U.shell.open('snake');
    U.store.setTheme('dark');
    U.store.submit('snake', 130);
    var png = U.card.draw({ title: 'Yılan', label: 'Score', value: 130, bestLabel: 'Best', best: 130, date: '1 May 2025', app: 'Tembrix' });
    U.card.share('copy', png, 'Yılan');
    U.card.share('save', png, '2048');
    U.shell.open('connect4');
    inst().setMode('lan');
    U.lan.cmd('host');
    window.__lan({ ev: 'hosting', name: 'Studio #7' });
    window.__lan({ ev: 'connected', role: 'host' });
    inst().drop(3);
    U.lan.cmd('leave');
    U.lan.cmd('join', 'Studio #7');
    window.__setWindowMode(true);
    document.querySelector('[aria-label="' + U.t('attach') + '"]').click();
    window.__authCallback(unescape(encodeURIComponent('tembrix://auth?name=Gülşen')));
    var pre = document.createElement('pre');
    pre.id = 'e2e-log';
    pre.textContent = JSON.stringify({ posted: log, who: document.querySelector('.settings-row .who').textContent });
    document.body.appendChild(pre);
  }

  if (cfg.check) check();
  else if (scenes[cfg.game]) scenes[cfg.game]();
})();
