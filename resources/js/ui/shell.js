// The page shell: top bar, game menu, stats, end panel, pause, theme, window mode and sign-in line.
(function (root) {
  'use strict';
  var U = root.TembrixUI = root.TembrixUI || {};
  var T = root.Tembrix;
  var el = U.el, icon = U.icon;
  var I18N = T.i18n.make(T.i18n.pick(root.navigator && navigator.language, root.navigator && navigator.languages));
  var t = I18N.t;
  var ABOUT_URL = 'https://tembrix.app/';
  var ORDER = ['2048', 'snake', 'mines', 'memory', 'connect4', 'reversi'];

  U.games = U.games || {};
  U.t = t;
  U.lang = I18N.lang;

  var dom = {}, instances = {}, current = null, menuOpen = false, windowed = false, account = null;

  // ---------- theme ----------
  function applyTheme(theme) {
    if (theme === 'light' || theme === 'dark') document.documentElement.setAttribute('data-theme', theme);
    else document.documentElement.removeAttribute('data-theme');
    if (dom.themeSeg) Array.prototype.forEach.call(dom.themeSeg.children, function (b) {
      b.setAttribute('aria-pressed', String(b.dataset.value === theme));
    });
  }

  // ---------- stats and end panel ----------
  function fmtBest(id, key) {
    var v = U.store.best(key);
    if (v === undefined) return '\u2013';
    return U.games[id].formatBest ? U.games[id].formatBest(v) : String(v);
  }

  function renderStats() {
    dom.stats.textContent = '';
    if (!current) return;
    instances[current].stats().forEach(function (s) {
      // Named by its label: a box of block-level spans alone is left out of the accessibility tree.
      dom.stats.appendChild(el('div', { class: 'stat', role: 'group', 'aria-label': s.label }, [
        el('span', { class: 'label', text: s.label }), el('span', { class: 'value', text: String(s.value) })
      ]));
    });
    dom.pauseBtn.hidden = !instances[current].pausable;
    showPausePressed();
  }

  // The Pause button both pauses and resumes: it says which as a toggle, pressed while the game
  // in sight shows its paused panel.
  function showPausePressed() {
    if (!dom.pauseBtn) return;
    var paused = !!(current && instances[current] && instances[current].wrap.querySelector('.veil.paused'));
    dom.pauseBtn.setAttribute('aria-pressed', String(paused));
  }

  function clearVeil(ctxRoot) {
    var v = ctxRoot.querySelector(':scope > .veil');
    if (v) v.remove();
    showPausePressed();
  }

  // opts: { title, label, value, best, newBest, again, cardValue, actions: [buttons] }
  function showEnd(id, ctxRoot, opts) {
    clearVeil(ctxRoot);
    var game = U.games[id];
    // The keyboard's focus goes on to the new board (it would be lost with the panel).
    var again = function () {
      var inst = instances[id], hadFocus = ctxRoot.contains(document.activeElement);
      clearVeil(ctxRoot); opts.again();
      if (hadFocus && inst && inst.focusBoard) inst.focusBoard();
    };
    var buttons = [el('button', { class: 'btn primary', onclick: again },
      [icon('refresh'), t(opts.againLabel || 'playAgain')])];
    if (opts.value !== undefined && opts.value !== null) {
      var info = {
        title: t('name.' + id), gameColor: game.color, label: opts.label, value: opts.value,
        bestLabel: t('best'), best: opts.best === undefined ? '\u2013' : opts.best,
        date: new Date().toLocaleDateString(I18N.lang === 'tr' ? 'tr-TR' : 'en-GB', { year: 'numeric', month: 'long', day: 'numeric' }),
        app: 'Tembrix'
      };
      var share = function (how) { return function () { U.card.share(how, U.card.draw(info), t('name.' + id)); if (how === 'download') root.toast(t('cardSaved')); }; };
      if (U.native.has('card')) {
        buttons.push(el('button', { class: 'btn', onclick: share('copy') }, [icon('copy'), t('copyCard')]));
        buttons.push(el('button', { class: 'btn', onclick: share('save') }, [icon('save'), t('saveCard')]));
      } else {
        buttons.push(el('button', { class: 'btn', onclick: share('download') }, [icon('save'), t('downloadCard')]));
      }
    }
    (opts.extra || []).forEach(function (b) { buttons.push(b); });
    var titleId = 'end-title-' + id;
    var panel = el('div', { class: 'panel', role: 'dialog', 'aria-labelledby': titleId }, [
      el('h3', { id: titleId, text: opts.title }),
      opts.value !== undefined && opts.value !== null ? el('div', { class: 'sub', text: opts.label }) : null,
      opts.value !== undefined && opts.value !== null ? el('div', { class: 'big', text: String(opts.value) }) : null,
      opts.newBest ? el('div', { class: 'badge', text: t('newBest') })
        : opts.best !== undefined && opts.best !== null ? el('div', { class: 'sub', text: t('bestIs', opts.best) }) : null,
      el('div', { class: 'actions' }, buttons)
    ]);
    var veil = el('div', { class: 'veil' }, [panel]);
    ctxRoot.appendChild(veil);
    setTimeout(function () { var b = panel.querySelector('.primary'); if (b) b.focus(); }, 30);
  }

  function showPaused(ctxRoot, on, resume) {
    clearVeil(ctxRoot);
    if (!on) return;
    var panel = el('div', { class: 'panel' }, [
      el('h3', { text: t('paused') }),
      el('div', { class: 'sub', text: t('pausedHint') }),
      el('div', { class: 'actions' }, [el('button', { class: 'btn primary', onclick: resume }, [icon('play'), t('resume')])])
    ]);
    ctxRoot.appendChild(el('div', { class: 'veil paused' }, [panel]));
    showPausePressed();
  }

  // ---------- games ----------
  function makeCtx(id, gameRoot, toolbar) {
    return {
      t: t, lang: I18N.lang, root: gameRoot, toolbar: toolbar,
      best: function (key) { return U.store.best(key); },
      pref: function (key) { return U.store.get().prefs[key]; },
      setPref: function (key, value) { U.store.setPref(key, value); refreshMenuBests(); },
      submit: function (key, score) { var n = U.store.submit(key, score); refreshMenuBests(); return n; },
      refresh: function () { if (current === id) renderStats(); },
      end: function (opts) { showEnd(id, gameRoot, opts); },
      paused: function (on, resume) { showPaused(gameRoot, on, resume); },
      clearVeil: function () { clearVeil(gameRoot); },
      isActive: function () { return current === id && !menuOpen; },
      fmtBest: function (key) { return fmtBest(id, key); }
    };
  }

  // `atStart`: the game the page opens with. The record names it already, or names none (the
  // first is the default): nothing new to store then. A game it names that the page no longer
  // has is replaced with the one shown.
  function open(id, atStart) {
    if (!U.games[id]) id = ORDER[0];
    if (current && current !== id && instances[current].pause) instances[current].pause(true);
    Object.keys(instances).forEach(function (k) { instances[k].wrap.hidden = k !== id; instances[k].bar.hidden = k !== id; });
    if (!instances[id]) {
      var gameRoot = el('div', { class: 'game-root game-' + id });
      var bar = el('div', { class: 'toolbar' });
      var wrap = el('div', { class: 'game-wrap' }, [gameRoot]);
      dom.toolbars.appendChild(bar);
      dom.stage.appendChild(wrap);
      var inst = U.games[id].create(makeCtx(id, gameRoot, bar));
      inst.wrap = wrap; inst.bar = bar;
      bar.hidden = !bar.children.length;
      instances[id] = inst;
    } else {
      instances[id].wrap.hidden = false;
      instances[id].bar.hidden = !instances[id].bar.children.length;
    }
    current = id;
    var g = U.games[id];
    dom.switchName.textContent = t('name.' + id);
    dom.switchGlyph.innerHTML = U.ICONS[g.glyph];
    dom.switchGlyph.style.background = g.color;
    dom.help.textContent = t('help.' + id);
    document.title = 'Tembrix \u2014 ' + t('name.' + id);
    renderStats();
    if (instances[id].shown) instances[id].shown();
    if (!atStart || U.store.get().prefs.game) U.store.setPref('game', id);
    closeMenu();
    if (!atStart) U.releaseStyleCache();
  }

  // ---------- menu ----------
  function refreshMenuBests() {
    if (!dom.menuBests) return;
    Object.keys(dom.menuBests).forEach(function (id) {
      var g = U.games[id], box = dom.menuBests[id];
      if (!g.menuBests) { box.textContent = fmtBest(id, g.menuKey ? g.menuKey() : id); return; }
      // a game with levels: a line for each
      box.textContent = '';
      g.menuBests(function (key) { return fmtBest(id, key); }).forEach(function (line) {
        box.appendChild(el('span', { class: 'line' }, [el('span', { class: 'muted', text: line.label + ' ' }), line.value]));
      });
    });
  }

  function buildMenu() {
    dom.menuBests = {};
    var list = el('div', { class: 'game-list', role: 'group', 'aria-label': t('games') });
    ORDER.forEach(function (id, i) {
      var g = U.games[id];
      if (!g) return;
      var best = el('b');
      dom.menuBests[id] = best;
      list.appendChild(el('button', { class: 'game-item', 'data-id': id, onclick: function () { open(id); } }, [
        el('span', { class: 'glyph', style: 'background:' + g.color, html: U.ICONS[g.glyph] }),
        el('span', {}, [
          el('span', { class: 'name' }, [t('name.' + id), el('span', { class: 'now-playing', text: t('nowPlaying') })]),
          el('span', { class: 'desc', text: t('desc.' + id) })
        ]),
        el('span', { class: 'best' }, [best, el('kbd', { text: String(i + 1) })])
      ]));
    });
    dom.themeSeg = el('div', { class: 'seg', role: 'group', 'aria-label': t('theme') }, ['system', 'light', 'dark'].map(function (v) {
      return el('button', {
        'data-value': v, 'aria-pressed': 'false',
        text: t('theme' + v.charAt(0).toUpperCase() + v.slice(1)),
        onclick: function () { U.store.setTheme(v); applyTheme(v); }
      });
    }));
    dom.who = el('span', { class: 'who' });
    dom.whoRow = el('div', { class: 'settings-row', hidden: true }, [icon('user'), dom.who]);
    var about = el('button', { class: 'link native-only', onclick: function () {
      var u = T.messages.openUrl(ABOUT_URL); if (u) U.native.post('open', u);
    } }, [t('about')]);
    dom.menu = el('div', { class: 'sheet', id: 'menu', hidden: true, role: 'dialog', 'aria-label': t('menu'), onclick: function (e) { if (e.target === dom.menu) closeMenu(); } }, [
      el('div', { class: 'sheet-inner' }, [
        el('div', { class: 'sheet-head' }, [
          el('div', { class: 'brand' }, [el('img', { src: 'icon.svg', alt: '' }), 'Tembrix']),
          el('button', { class: 'icon-btn', title: t('close'), 'aria-label': t('close'), html: U.ICONS.close, onclick: closeMenu })
        ]),
        el('h2', { text: t('games') }), list,
        el('h2', { text: t('settings') }),
        el('div', { class: 'settings-row' }, [el('span', { text: t('theme') }), dom.themeSeg]),
        dom.whoRow,
        el('div', { class: 'settings-row native-only' }, [about, el('span', { class: 'who', text: 'Tembrix' })])
      ])
    ]);
    document.body.appendChild(dom.menu);
  }

  function openMenu() {
    if (current && instances[current].pause) instances[current].pause(true);
    refreshMenuBests();
    Array.prototype.forEach.call(dom.menu.querySelectorAll('.game-item'), function (b) {
      b.setAttribute('aria-current', String(b.dataset.id === current));
    });
    dom.menu.hidden = false; menuOpen = true;
    var cur = dom.menu.querySelector('.game-item[aria-current="true"]');
    if (cur) cur.focus();
  }
  function closeMenu() { if (dom.menu) dom.menu.hidden = true; menuOpen = false; }

  // ---------- native hooks ----------
  // The app sets window.__canAttach to false before it says "in a window"
  // when there is no tray to go back to: the window is then the app itself.
  function setWindowMode(on) {
    windowed = !!on;
    document.documentElement.classList.toggle('windowed', windowed);
    dom.detach.hidden = windowed;
    dom.attach.hidden = !windowed || root.__canAttach === false;
  }

  function authCallback(text) {
    var r;
    try { r = T.auth.parse(text); } catch (e) { r = { user: null, error: null }; }
    if (r.error) { root.toast(t('signInFailed', r.error)); return; }
    account = r.user;
    var line = account ? t('signedInAs', account) : t('signedIn');
    dom.who.textContent = line;
    dom.whoRow.hidden = false;
    root.toast(line);
  }

  // The app asks for a game by its id (a LAN game whose guest the player was told of).
  function showGame(id) {
    if (!U.games[id]) return;
    closeMenu();
    if (current !== id) open(id);
  }

  // ---------- keys and visibility ----------
  // A focused control takes Enter and Space itself (a click); the game's keys never see them.
  // A board's cells kept out of the tab order (tabindex -1, focused only by a click) leave
  // them to the game's own cursor.
  var CONTROLS = 'button, input, select, textarea, a[href], [role="button"], [role="checkbox"], [role="radio"], [contenteditable="true"]';
  function controlHasKey(e) {
    if (e.key !== 'Enter' && e.key !== ' ') return false;
    var control = e.target && e.target.closest && e.target.closest(CONTROLS);
    return !!control && control.tabIndex >= 0;
  }

  function onKey(e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    if (menuOpen) {
      if (e.key === 'Escape' || e.key === 'm' || e.key === 'M') { closeMenu(); e.preventDefault(); return; }
      var n = parseInt(e.key, 10);
      if (n >= 1 && n <= ORDER.length) { open(ORDER[n - 1]); e.preventDefault(); }
      return;
    }
    if (controlHasKey(e)) return;
    var tag = e.target && e.target.tagName;
    if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return;
    if (e.key === 'm' || e.key === 'M') { openMenu(); e.preventDefault(); return; }
    // behind an open end panel the board does not move
    if (e.target && e.target.closest && e.target.closest('.veil') && e.key.indexOf('Arrow') === 0) return;
    var inst = current && instances[current];
    if (inst && inst.onKey && inst.onKey(e)) { e.preventDefault(); return; }
    if (tag !== 'BUTTON' && (e.key === ' ' || e.key.indexOf('Arrow') === 0)) e.preventDefault();
  }

  function onVisibility() {
    if (!document.hidden) return;
    if (current && instances[current].pause) instances[current].pause(false);
    U.releaseStyleCache();
  }

  // A long game in one board restyles it at every move: the styles WebKit keeps
  // are released on a timer too, while the page is in sight.
  var STYLE_RELEASE_MS = 60000;
  function releaseStylesWhileShown() { if (!document.hidden) U.releaseStyleCache(); }

  // ---------- build ----------
  function build() {
    var app = document.getElementById('app');
    if (!U.native.available()) document.documentElement.classList.add('no-native');
    document.documentElement.lang = I18N.lang;

    dom.switchGlyph = el('span', { class: 'glyph' });
    dom.switchName = el('span', { class: 'name' });
    dom.detach = el('button', { class: 'icon-btn native-only', title: t('detach'), 'aria-label': t('detach'), html: U.ICONS.detach, onclick: function () { U.native.post('detach', ''); } });
    dom.attach = el('button', { class: 'icon-btn native-only', hidden: true, title: t('attach'), 'aria-label': t('attach'), html: U.ICONS.attach, onclick: function () { U.native.post('attach', ''); } });
    var close = el('button', { class: 'icon-btn native-only', title: t('close'), 'aria-label': t('close'), html: U.ICONS.close, onclick: function () { U.native.post('close', ''); } });
    app.appendChild(el('header', { class: 'topbar' }, [
      el('button', { class: 'game-switch', title: t('menu') + ' (M)', 'aria-label': t('menu'), onclick: openMenu },
        [dom.switchGlyph, dom.switchName, el('span', { class: 'chev', html: U.ICONS.chevron })]),
      el('span', { class: 'spacer' }), dom.detach, dom.attach, close
    ]));

    dom.stats = el('div', { class: 'stats', style: 'display:flex;gap:8px' });
    dom.pauseBtn = el('button', { class: 'icon-btn', title: t('pause'), 'aria-label': t('pause'), html: U.ICONS.pause,
      onclick: function () { var i = instances[current]; if (i && i.togglePause) i.togglePause(); } });
    var newBtn = el('button', { class: 'btn', onclick: function () { var i = instances[current]; if (i) { i.newGame(); renderStats(); } } },
      [icon('refresh'), t('newGame')]);
    app.appendChild(el('section', { class: 'gamebar' }, [dom.stats, el('span', { class: 'spacer' }), dom.pauseBtn, newBtn]));
    dom.toolbars = el('div', { class: 'toolbars' });
    app.appendChild(dom.toolbars);
    dom.stage = el('main', { id: 'stage' });
    app.appendChild(dom.stage);
    dom.help = el('footer', { class: 'help' });
    app.appendChild(dom.help);
    app.appendChild(el('div', { id: 'toasts', 'aria-live': 'polite' }));
    buildMenu();

    new ResizeObserver(function () {
      dom.stage.style.setProperty('--stage-w', dom.stage.clientWidth + 'px');
      dom.stage.style.setProperty('--stage-h', dom.stage.clientHeight + 'px');
    }).observe(dom.stage);

    applyTheme(U.store.theme());
    root.__setWindowMode = setWindowMode;
    root.__authCallback = authCallback;
    root.__showGame = showGame;
    document.addEventListener('keydown', onKey);
    document.addEventListener('visibilitychange', onVisibility);
    root.addEventListener('pagehide', onVisibility);
    setInterval(releaseStylesWhileShown, STYLE_RELEASE_MS);
    open(U.store.get().prefs.game || ORDER[0], true);
  }

  U.shell = { build: build, open: open, openMenu: openMenu, closeMenu: closeMenu, current: function () { return current ? instances[current] : null; },
    currentId: function () { return current; } };
})(window);
