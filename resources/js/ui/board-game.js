// What the games played by two share around their boards: the rows of option buttons of their
// toolbars, and the match a LAN link plays: its round, the wins of [host, guest] (games that count
// them) and who asked for another game.
(function (root) {
  'use strict';
  var U = root.TembrixUI = root.TembrixUI || {};

  // A row of option buttons in the game's toolbar, one a value: text(value) names it, a click picks it.
  function options(ctx, label, values, text, pick) {
    var group = U.el('div', { class: 'seg', role: 'group', 'aria-label': label }, values.map(function (v) {
      return U.el('button', { 'data-value': v, text: text(v), onclick: function () { pick(v); } });
    }));
    ctx.toolbar.appendChild(group);
    return group;
  }
  function pressed(group, value) {
    Array.prototype.forEach.call(group.children, function (b) { b.setAttribute('aria-pressed', String(b.dataset.value === value)); });
  }

  function match() { return { round: 1, meAgain: false, themAgain: false, score: [0, 0] }; }
  // What the lobby keeps of a match over a dropped link, and puts back.
  function keep(net) { return { round: net.round, score: net.score.slice() }; }
  function restore(net, d) { net.round = d.round; net.score = d.score.slice(); }
  // The wins so far as this side sees them, to follow who plays whom: " · 2–1"; nothing before any.
  function scoreText(net, host) {
    if (!net.score[0] && !net.score[1]) return '';
    return ' \u00b7 ' + net.score[host ? 0 : 1] + '\u2013' + net.score[host ? 1 : 0];
  }
  // The other side asked for another game: a toast, unless this side had asked first.
  function theyAsked(net, t) {
    net.themAgain = true;
    if (!net.meAgain) root.toast(t('lanWantsRematch'));
  }
  // Once both asked, the next round begins (true) and each must ask again for the one after.
  function rematch(net) {
    if (!net.meAgain || !net.themAgain) return false;
    net.meAgain = net.themAgain = false;
    net.round++;
    return true;
  }
  // The end panel's way out of a LAN game: leave the link and go back to the lobby.
  function leaveButton(lan, t) {
    return U.el('button', { class: 'btn', onclick: function () { lan.leave(); lan.showLobby(); } }, [t('lanLeave')]);
  }

  U.boardGame = {
    options: options, pressed: pressed, match: match, keep: keep, restore: restore, scoreText: scoreText, theyAsked: theyAsked,
    rematch: rematch, leaveButton: leaveButton
  };
})(typeof window !== 'undefined' ? window : globalThis);
