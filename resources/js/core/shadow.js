// A WebKit workaround: game/webkit_workarounds.h says why and when it can go.
// Box shadows without DOM: reads a box-shadow list and lays out the nine-slice image that paints the
// same shadows round a rounded box (game-snake.js draws it once, instead of the engine blurring the
// shadow again at every repaint of the board inside it).
(function (root) {
  'use strict';
  var T = root.Tembrix = root.Tembrix || {};

  // Splits at the commas that are not inside parentheses (a colour's own commas stay).
  function layers(text) {
    var out = [], depth = 0, start = 0;
    for (var i = 0; i < text.length; i++) {
      var c = text.charAt(i);
      if (c === '(') depth++;
      else if (c === ')') depth--;
      else if (c === ',' && depth === 0) { out.push(text.slice(start, i)); start = i + 1; }
    }
    out.push(text.slice(start));
    return out.map(function (s) { return s.trim(); });
  }

  var LENGTH = /^(-?\d*\.?\d+)(px)?$/;

  // One layer: two to four lengths in px (offsets, blur, spread) and a colour, in either order.
  function layer(text) {
    var tokens = text.match(/[a-z-]*\([^)]*\)|[^\s()]+/gi) || [];
    var lengths = [], colour = null;
    for (var i = 0; i < tokens.length; i++) {
      var m = LENGTH.exec(tokens[i]);
      if (m && (m[2] || Number(m[1]) === 0)) lengths.push(Number(m[1]));
      else if (colour === null && tokens[i] !== 'inset') colour = tokens[i];
      else return null;
    }
    if (lengths.length < 2 || lengths.length > 4 || colour === null || lengths[2] < 0) return null;
    return { x: lengths[0], y: lengths[1], blur: lengths[2] || 0, spread: lengths[3] || 0, color: colour };
  }

  // The layers of a box-shadow value, or null for one this drawing does not cover (inset shadows,
  // lengths in other units): the page then leaves such a shadow to CSS.
  function parseShadow(text) {
    if (typeof text !== 'string' || !text.trim() || text.trim() === 'none') return null;
    var list = layers(text).map(layer);
    return list.every(Boolean) ? list : null;
  }

  // How far past the box a shadow still shows: a Gaussian with a standard deviation of half the
  // blur is drawn out to three of them.
  function reach(shadows) {
    var far = 0;
    shadows.forEach(function (s) {
      far = Math.max(far, Math.abs(s.x) + s.spread + 1.5 * s.blur, Math.abs(s.y) + s.spread + 1.5 * s.blur);
    });
    return Math.ceil(far);
  }

  // The nine-slice image for a box with rounded corners of `radius` CSS px at `scale` device pixels a
  // px. The image stands for the box grown by `outset` on each side, squeezed to a middle of one px:
  // its corners hold the corners of the shadow, its edges a run that stretches along the box's sides
  // (nothing varies along a side farther than `slice` from a corner). In device pixels: `size` of
  // the image, `slice` where it is cut; `shape` is the box's place in it, in CSS px.
  function ninePatch(shadows, radius, scale) {
    var outset = reach(shadows);
    var slice = Math.ceil(radius) + outset;
    var side = 2 * slice + 1;
    return {
      outset: outset, slicePx: slice, size: Math.ceil(side * scale), slice: Math.round(slice * scale),
      shape: { x: outset, y: outset, w: side - 2 * outset, h: side - 2 * outset, r: radius }
    };
  }

  T.shadow = { parse: parseShadow, reach: reach, ninePatch: ninePatch };
})(typeof window !== 'undefined' ? window : globalThis);
