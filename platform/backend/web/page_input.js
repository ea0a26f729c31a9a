// The page's pointer and keyboard as the program's input, as the X11 driver
// reports it: screen pixels, Windows virtual keys and the ANSI
// (Windows-1252) character a key types, dead keys and input methods through
// composition events.

(function () {
  'use strict';
  var page = Module['frimaPage'];
  var canvas = page.canvas;
  var keySink = page.keySink; // a focused text field: composition needs one
  var Kind = { MouseMove: 0, ButtonDown: 1, ButtonUp: 2, KeyDown: 3, KeyUp: 4, Character: 5,
               Activate: 6, Deactivate: 7 };

  function send(kind, x, y, button, virtualKey, character, repeat) {
    frimaDriver.push([kind, x | 0, y | 0, button | 0, virtualKey | 0, character | 0, repeat ? 1 : 0]);
  }

  // --- Pointer ---------------------------------------------------------------

  function pixelOf(e) {
    var r = canvas.getBoundingClientRect();
    var x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    var y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    return [Math.min(Math.max(x, 0), canvas.width - 1), Math.min(Math.max(y, 0), canvas.height - 1)];
  }
  // DOM buttons: 0 left, 1 middle, 2 right; ours: 0 left, 1 right, 2 middle.
  var buttonOf = [0, 2, 1];

  // A button pressed on the canvas is released wherever the pointer is then,
  // and the pointer is followed off the canvas while one is down (a drag).
  var pressed = [false, false, false];
  function anyPressed() { return pressed[0] || pressed[1] || pressed[2]; }

  window.addEventListener('mousemove', function (e) {
    if (e.target !== canvas && !anyPressed()) return;
    var p = pixelOf(e);
    send(Kind.MouseMove, p[0], p[1]);
  });
  canvas.addEventListener('mousedown', function (e) {
    if (e.button > 2) return;
    e.preventDefault();
    keySink.focus({ preventScroll: true });
    pressed[e.button] = true;
    var p = pixelOf(e);
    send(Kind.ButtonDown, p[0], p[1], buttonOf[e.button]);
  });
  window.addEventListener('mouseup', function (e) {
    if (e.button > 2 || !pressed[e.button]) return;
    pressed[e.button] = false;
    var p = pixelOf(e);
    send(Kind.ButtonUp, p[0], p[1], buttonOf[e.button]);
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // --- Keyboard --------------------------------------------------------------

  var namedKeys = {
    Backspace: 0x08, Tab: 0x09, Enter: 0x0D, NumpadEnter: 0x0D, ShiftLeft: 0x10, ShiftRight: 0x10,
    ControlLeft: 0x11, ControlRight: 0x11, AltLeft: 0x12, AltRight: 0x12, Pause: 0x13, CapsLock: 0x14,
    Escape: 0x1B, Space: 0x20, PageUp: 0x21, PageDown: 0x22, End: 0x23, Home: 0x24, ArrowLeft: 0x25,
    ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, PrintScreen: 0x2C, Insert: 0x2D, Delete: 0x2E,
    NumpadMultiply: 0x6A, NumpadAdd: 0x6B, NumpadComma: 0x6C, NumpadSubtract: 0x6D, NumpadDecimal: 0x6E,
    NumpadDivide: 0x6F, NumLock: 0x90,
    // Punctuation keys of the US layout.
    Semicolon: 0xBA, Equal: 0xBB, Comma: 0xBC, Minus: 0xBD, Period: 0xBE, Slash: 0xBF, Backquote: 0xC0,
    BracketLeft: 0xDB, Backslash: 0xDC, BracketRight: 0xDD, Quote: 0xDE
  };
  var otherCharacterKey = 0xDF; // any other key that types a character

  function virtualKeyOf(e) {
    if (e.key === 'AltGraph') return 0; // as on X11: a level of other keys, not a key of its own
    // Letters follow the layout, as the X11 driver's keysyms do; the rest
    // follows the key's place.
    if (e.key.length === 1 && /[a-z]/i.test(e.key)) return e.key.toUpperCase().charCodeAt(0);
    var code = e.code || '';
    var m;
    if ((m = /^Key([A-Z])$/.exec(code))) return m[1].charCodeAt(0);
    if ((m = /^Digit([0-9])$/.exec(code))) return 0x30 + +m[1];
    if ((m = /^Numpad([0-9])$/.exec(code))) return 0x60 + +m[1];
    if ((m = /^F([0-9]+)$/.exec(code)) && +m[1] >= 1 && +m[1] <= 12) return 0x6F + +m[1];
    if (namedKeys[code]) return namedKeys[code];
    if (e.key.length === 1 || e.key === 'Dead') return otherCharacterKey;
    return 0;
  }

  // Windows-1252 bytes 0x80..0x9F by code point; the rest of the code page is Latin-1.
  var ansiHigh = { 0x20AC: 0x80, 0x201A: 0x82, 0x0192: 0x83, 0x201E: 0x84, 0x2026: 0x85, 0x2020: 0x86,
                   0x2021: 0x87, 0x02C6: 0x88, 0x2030: 0x89, 0x0160: 0x8A, 0x2039: 0x8B, 0x0152: 0x8C,
                   0x017D: 0x8E, 0x2018: 0x91, 0x2019: 0x92, 0x201C: 0x93, 0x201D: 0x94, 0x2022: 0x95,
                   0x2013: 0x96, 0x2014: 0x97, 0x02DC: 0x98, 0x2122: 0x99, 0x0161: 0x9A, 0x203A: 0x9B,
                   0x0153: 0x9C, 0x017E: 0x9E, 0x0178: 0x9F };
  function ansiOf(codePoint) {
    if ((codePoint >= 0x20 && codePoint < 0x7F) || (codePoint >= 0xA0 && codePoint <= 0xFF)) return codePoint;
    return ansiHigh[codePoint] || 0;
  }

  // The character a key press types, as X11's lookup gives it: control
  // characters for Ctrl+letter, Enter, Tab, Esc and Backspace.
  var controlCharacters = { Enter: 13, Tab: 9, Escape: 27, Backspace: 8 };
  function characterOf(e) {
    if (e.isComposing || e.key === 'Dead') return 0;
    if (e.key.length === 1 || (e.key.length === 2 && e.key.codePointAt(0) > 0xFFFF)) {
      var c = e.key.codePointAt(0);
      if (e.ctrlKey && !e.altKey) return /[a-z]/i.test(e.key) ? c & 0x1F : 0;
      return ansiOf(c);
    }
    return controlCharacters[e.key] || 0;
  }

  // Keys the browser keeps for itself: reload, full screen, its tools.
  function browserKey(e) {
    return e.key === 'F5' || e.key === 'F11' || e.key === 'F12' || ((e.ctrlKey || e.metaKey) && /^[rRl]$/.test(e.key));
  }

  function fromPage(e) { return !page.bar || !page.bar.contains(e.target); }

  // Keys the page keeps for itself (Tab to the bar while the saver runs):
  // released after their press went to the page, they stay the page's.
  var keptByPage = {};

  window.addEventListener('keydown', function (e) {
    if (!fromPage(e) || browserKey(e)) return;
    if (page.pageKey && page.pageKey(e)) {
      keptByPage[e.code] = true;
      return;
    }
    if (e.keyCode === 229) return; // an input method is composing; compositionend brings the text
    var vk = virtualKeyOf(e);
    if (!e.isComposing) e.preventDefault();
    if (vk) send(Kind.KeyDown, 0, 0, 0, vk, characterOf(e), e.repeat);
  });
  window.addEventListener('keyup', function (e) {
    if (!fromPage(e) || browserKey(e) || e.keyCode === 229) return;
    if (keptByPage[e.code]) {
      delete keptByPage[e.code];
      return;
    }
    var vk = virtualKeyOf(e);
    if (vk) send(Kind.KeyUp, 0, 0, 0, vk, 0, false);
  });
  keySink.addEventListener('compositionend', function (e) {
    for (var ch of e.data || '') {
      var c = ansiOf(ch.codePointAt(0));
      if (c) send(Kind.Character, 0, 0, 0, 0, c, false);
    }
    keySink.value = '';
  });
  keySink.addEventListener('input', function (e) { if (!e.isComposing) keySink.value = ''; });

  // --- Activation ------------------------------------------------------------

  var active = true; // the platform starts active
  window.addEventListener('blur', function () {
    if (!active) return;
    active = false;
    send(Kind.Deactivate);
  });
  window.addEventListener('focus', function () {
    if (active) return;
    active = true;
    send(Kind.Activate);
  });
})();
