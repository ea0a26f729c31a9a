// The page's side of the web driver (linked into frima.js before the
// program): the canvas, the input queue, the waits of the message loop, and
// the windows directory kept in localStorage.  page.js hands it the page's
// settings and hooks as Module.frimaPage; web_backend.cpp calls it.

var frimaDriver = (function () {
  'use strict';
  var page = Module['frimaPage'];
  var windowsDirectory = '/windows';
  var storagePrefix = 'windows/'; // localStorage key of a file: prefix + name
  var queue = [];
  var wake = null;
  var canvas = page.canvas;
  var context2d = null;
  var canvasImage = null; // the canvas's pixels in the program's memory, as put() last saw them
  var firstFrame = true;
  var shownWindows = [];

  // Bytes <-> a string of char codes 0..255: localStorage keeps the file's bytes.
  function bytesToText(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 8192)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return text;
  }
  function textToBytes(text) {
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xFF;
    return bytes;
  }
  // Windows-1252 text at a pointer, NUL-terminated.
  var ansiHigh = '\u20ac\ufffd\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\ufffd\u017d\ufffd' +
                 '\ufffd\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\ufffd\u017e\u0178';
  function textOfAnsi(pointer) {
    var text = '';
    for (var c; (c = HEAPU8[pointer]); ++pointer)
      text += c >= 0x80 && c < 0xA0 ? ansiHigh[c - 0x80] : String.fromCharCode(c);
    return text;
  }
  function isFileName(name) { return name.length > 0 && name.indexOf('/') < 0 && name !== '.' && name !== '..'; }

  function loadWindowsDirectory() {
    FS.mkdirTree(windowsDirectory);
    for (var i = 0; i < localStorage.length; ++i) {
      var key = localStorage.key(i);
      var name = key.substring(storagePrefix.length);
      if (key.indexOf(storagePrefix) === 0 && isFileName(name))
        FS.writeFile(windowsDirectory + '/' + name, textToBytes(localStorage.getItem(key)));
    }
  }

  // Another tab of the site wrote a file: the program reads it as another
  // program's change on disk.
  window.addEventListener('storage', function (e) {
    if (!e.key || e.key.indexOf(storagePrefix) !== 0) return;
    var name = e.key.substring(storagePrefix.length);
    if (!isFileName(name)) return;
    var path = windowsDirectory + '/' + name;
    try {
      if (e.newValue === null) FS.unlink(path);
      else FS.writeFile(path, textToBytes(e.newValue));
    } catch (ignored) {}
  });

  function loadHelpFile() {
    addRunDependency('frima-help');
    fetch('control.hlp').then(function (response) {
      if (!response.ok) throw new Error(response.statusText);
      return response.arrayBuffer();
    }).then(function (data) {
      FS.mkdirTree('/site');
      FS.writeFile('/site/control.hlp', new Uint8Array(data));
    }).catch(function (error) {
      err('control.hlp: ' + error); // the program runs on; WinHelp reports the missing file
    }).finally(function () { removeRunDependency('frima-help'); });
  }

  Module['preRun'] = (Module['preRun'] || []).concat([loadWindowsDirectory, loadHelpFile]);

  function wakeUp() {
    if (!wake) return;
    var w = wake;
    wake = null;
    w();
  }

  // A turn of the browser's event loop without the 4 ms floor of nested timers.
  var channel = new MessageChannel();
  var turns = [];
  channel.port1.onmessage = function () { var t = turns.shift(); if (t) t(); };

  return {
    // Settings by number, as web_backend.cpp asks for them.
    setting: function (which) {
      var s = page.settings;
      return [s.displayWidth, s.displayHeight, s.scale, s.screenWidth, s.screenHeight,
              s.clock, s.holdAfter][which];
    },
    open: function (width, height, scale) {
      canvas.width = width;
      canvas.height = height;
      context2d = canvas.getContext('2d', { alpha: false });
      canvas.style.cursor = 'none'; // the platform starts without a cursor until a window sets one
      page.opened(width, height, scale);
    },
    // One input event: [kind, x, y, button, virtualKey, character, repeat].
    push: function (event) {
      queue.push(event);
      wakeUp();
    },
    takeEvent: function (out) {
      if (!queue.length) return 0;
      HEAP32.set(queue.shift(), out >> 2);
      return 1;
    },
    // Resolves when input is queued, after timeoutMs (0: one turn of the
    // event loop), or never for a negative timeout without input.
    waitForInput: function (timeoutMs) {
      return new Promise(function (resolve) {
        if (queue.length) { resolve(); return; }
        if (timeoutMs === 0) { turns.push(resolve); channel.port2.postMessage(0); return; }
        var timer = 0;
        wake = function () { if (timer) clearTimeout(timer); resolve(); };
        if (timeoutMs > 0) timer = setTimeout(wakeUp, timeoutMs);
      });
    },
    // The whole canvas's RGBA pixels at pointer; only the rectangles listed
    // (left, top, width, height each) are drawn.  changed: how many of their
    // pixels differ from what the canvas showed.
    put: function (pointer, width, height, rects, count, changed) {
      if (!canvasImage || canvasImage.data.buffer !== HEAPU8.buffer || canvasImage.data.byteOffset !== pointer ||
          canvasImage.width !== width || canvasImage.height !== height) {
        // Made again when the program's memory has grown (a new buffer) or moved.
        canvasImage = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pointer, width * height * 4), width, height);
      }
      var drawn = 0;
      for (var i = 0; i < count; ++i) {
        var r = (rects >> 2) + 4 * i;
        context2d.putImageData(canvasImage, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
        drawn += HEAP32[r + 2] * HEAP32[r + 3];
      }
      page.presented(drawn, changed);
      if (firstFrame) {
        firstFrame = false;
        page.firstFrame(performance.now());
      }
    },
    cursor: function (visible) { canvas.style.cursor = visible ? '' : 'none'; },
    // The visible top-level windows, top first, as the page lists them.
    window: function (handle, left, top, right, bottom, active, coversScreen, title) {
      shownWindows.push({ handle: handle, rect: [left, top, right, bottom], active: !!active,
                          coversScreen: !!coversScreen, title: textOfAnsi(title) });
    },
    windowsShown: function () {
      page.windows(shownWindows);
      shownWindows = [];
    },
    // Screen rectangle [left, top, right, bottom] of a control of the active window, or null.
    controlRect: function (id) {
      var r = [0, 1, 2, 3].map(function (edge) { return _frima_control_edge(id, edge); });
      return r[0] < 0 ? null : r;
    },
    held: function (clock) { page.held(clock); },
    ended: function (exitCode) { page.ended(exitCode); },
    // Keeps a file's new bytes before the program's file system gets them:
    // 0 when localStorage refuses (full, or turned off), which fails the write.
    store: function (namePointer, bytesPointer, size) {
      var end = namePointer;
      while (HEAPU8[end]) ++end;
      var name = bytesToText(HEAPU8.subarray(namePointer, end));
      try {
        localStorage.setItem(storagePrefix + name, bytesToText(HEAPU8.subarray(bytesPointer, bytesPointer + size)));
        return 1;
      } catch (e) {
        err('cannot keep ' + name + ' in localStorage: ' + e);
        return 0;
      }
    }
  };
})();
