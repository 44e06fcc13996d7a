// Helper for the node tests of the LAN lobby: runs a LAN game of the page with its lobby in a vm
// context, on a small stand-in for the DOM (elements hold attributes, children, classes and
// listeners; nothing is laid out or drawn), with the app's bridge recorded.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const RES = path.join(__dirname, '..', '..', 'resources', 'js');

class Element {
  constructor(tag) {
    this.tagName = tag.toUpperCase();
    this.children = [];
    this.attributes = {};
    this.listeners = {};
    this.style = { setProperty() {} };
    this.dataset = {};
    this.hidden = false;
    this.className = '';
    this.tabIndex = -1;
    this.value = '';
    this.text = '';
    const classes = new Set();
    this.classList = {
      add: (c) => classes.add(c),
      remove: (c) => classes.delete(c),
      contains: (c) => classes.has(c),
      toggle: (c, on) => { if (on === undefined ? !classes.has(c) : on) classes.add(c); else classes.delete(c); }
    };
  }
  set textContent(v) { this.children = []; this.text = String(v); }
  get textContent() { return this.text + this.children.map((c) => c.textContent).join(''); }
  set innerHTML(v) { this.children = []; this.text = ''; }
  appendChild(c) { this.children.push(c); c.parentNode = this; return c; }
  setAttribute(k, v) {
    this.attributes[k] = String(v);
    if (k.indexOf('data-') === 0) this.dataset[k.slice(5)] = String(v);
    if (k === 'hidden') this.hidden = true;
  }
  getAttribute(k) { return k in this.attributes ? this.attributes[k] : null; }
  removeAttribute(k) { delete this.attributes[k]; }
  addEventListener(kind, fn) { (this.listeners[kind] = this.listeners[kind] || []).push(fn); }
  closest() { return null; }
  focus() {}
  blur() {}
}

// A page holding the scripts a LAN game needs (the core, the game's logic, the lobby and the
// game's own script), with `hidden` for document.hidden and `shown` for the game the page shows.
function lanPage(gameFile, logicFile) {
  const posted = [];
  const page = { posted, hidden: false, shown: '', toasts: [] };
  const document = {
    createElement: (tag) => new Element(tag),
    createTextNode: (text) => { const e = new Element('#text'); e.text = text; return e; },
    get hidden() { return page.hidden; },
    activeElement: null
  };
  const handler = (name) => ({ postMessage: (body) => posted.push({ name, body }) });
  const record = { prefs: {} };
  const ctx = vm.createContext({
    TextDecoder, console, setTimeout, clearTimeout, setInterval, clearInterval, document, Uint8Array,
    crypto: { getRandomValues: (bytes) => { bytes.forEach((_, i) => { bytes[i] = 17 * i + 1; }); return bytes; } },
    webkit: { messageHandlers: { store: handler('store'), lan: handler('lan'), notify: handler('notify') } }
  });
  ctx.window = ctx;
  ctx.toast = (text) => page.toasts.push(text);
  const files = ['core/text.js', 'core/messages.js', 'core/lobby.js', 'core/lan-session.js', logicFile,
    'ui/dom.js', 'ui/native.js', 'ui/lan.js', 'ui/lan-lobby.js', 'ui/board-game.js'];
  for (const f of files) vm.runInContext(fs.readFileSync(path.join(RES, f), 'utf8'), ctx, { filename: f });
  const U = ctx.TembrixUI;
  U.games = {};
  U.store = { get: () => record, setPref: (k, v) => { record.prefs[k] = v; } };
  U.shell = { currentId: () => page.shown, current: () => null, open: (id) => { page.shown = id; } };
  vm.runInContext(fs.readFileSync(path.join(RES, gameFile), 'utf8'), ctx, { filename: gameFile });
  const id = Object.keys(U.games)[0];
  page.shown = id;
  const gameCtx = {
    t: (k) => k, lang: 'en', root: new Element('div'), toolbar: new Element('div'),
    best: () => undefined, pref: () => undefined, setPref() {}, submit: () => false, refresh() {},
    end() {}, paused() {}, clearVeil() {}, isActive: () => true, fmtBest: () => '-'
  };
  page.game = U.games[id].create(gameCtx);
  page.id = id;
  // What the native side hands the page: a LAN event as window.__lan gets it.
  page.event = (ev) => ctx.__lan(JSON.parse(JSON.stringify(ev)));
  // The frames this page sent to the other side, and its "notify" bodies.
  page.sent = () => posted.filter((p) => p.name === 'lan').map((p) => JSON.parse(p.body))
    .filter((c) => c.cmd === 'send').map((c) => c.data);
  page.notices = () => posted.filter((p) => p.name === 'notify').map((p) => JSON.parse(p.body));
  page.logic = ctx.TembrixGames;
  page.ui = U;
  return page;
}

// A page hosting its game over the LAN with a guest just linked (whose hello has not come yet).
function hostWithGuest(gameFile, logicFile) {
  const page = lanPage(gameFile, logicFile);
  page.game.setMode('lan');
  page.event({ ev: 'hosting', name: 'Studio #12' });
  page.event({ ev: 'connected', role: 'host' });
  return page;
}

module.exports = { lanPage, hostWithGuest };
