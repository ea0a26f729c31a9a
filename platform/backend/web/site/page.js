// The page around the program: reads the address, sizes the canvas, runs the
// bar, and starts frima.js with the saver's command line.
//
// Address parameters:
//   cmd=/s          the saver's command line (default "/s"; "/c" the settings)
//   scale=N         show each screen pixel as NxN device pixels (otherwise
//                   whole CSS pixels: as many as keep a 640x480 screen, or
//                   2 on a smaller page, for finger-sized buttons)
//   screen=WxH      the screen's size instead of the page's
//   clock=MS        test hook: GetTickCount starts at MS and jumps to each due
//                   timer, as in the headless driver
//   hold=MS         with clock: the clock stops once it would pass MS
(function () {
  'use strict';
  var query = new URLSearchParams(location.search);
  var canvas = document.getElementById('screen');
  var stage = document.getElementById('stage');
  var bar = document.getElementById('bar');
  var status = document.getElementById('status');
  var runButton = document.getElementById('run');
  var keySink = document.getElementById('keys');
  var commandLine = query.has('cmd') ? query.get('cmd') : '/s';

  function number(name, fallback) {
    var v = query.get(name);
    return v !== null && /^[0-9]+$/.test(v) ? +v : fallback;
  }
  var screenSize = /^([0-9]+)x([0-9]+)$/.exec(query.get('screen') || '');
  var dpr = window.devicePixelRatio || 1;
  var pageTitle = 'Orvel-Glimmets \u2013 FRIMA';

  // The program's end reaches the page as a rejected promise: the exit, not a fault.
  window.addEventListener('unhandledrejection', function (e) {
    if (e.reason && e.reason.name === 'ExitStatus') e.preventDefault();
  });
  // Offline use: the worker keeps a copy of the site (not from a file: address).
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.register('service-worker.js').catch(function (e) {
      show('Offline use is not available: ' + e.message);
    });
  }

  // What the page and the tests can see of the program.
  var frima = window.frima = { state: 'loading', exitCode: null, firstFrameMs: null, heldAt: null,
                               screen: null, scale: null, commandLine: commandLine, windows: [],
                               pixelsPut: 0, pixelsChanged: 0,
                               controlRect: function (id) { return frimaDriver.controlRect(id); } };
  var cssScale = 1;

  function fitCanvas() {
    if (!frima.screen) return;
    var k = frima.scale;
    if (document.fullscreenElement) {
      k = Math.max(1, Math.floor(Math.min(screen.width * dpr / frima.screen[0], screen.height * dpr / frima.screen[1])));
    }
    cssScale = k / dpr;
    canvas.style.width = frima.screen[0] * cssScale + 'px';
    canvas.style.height = frima.screen[1] * cssScale + 'px';
  }

  function show(text) { status.textContent = text; }

  // Brings the active dialog into view when the screen is larger than the page.
  var revealed = 0;
  function reveal(w) {
    if (w.handle === revealed) return;
    revealed = w.handle;
    var c = canvas.getBoundingClientRect(), s = stage.getBoundingClientRect();
    var x = c.left - s.left + stage.scrollLeft, y = c.top - s.top + stage.scrollTop;
    var middle = [(w.rect[0] + w.rect[2]) / 2 * cssScale, (w.rect[1] + w.rect[3]) / 2 * cssScale];
    stage.scrollTo(x + middle[0] - stage.clientWidth / 2, y + middle[1] - stage.clientHeight / 2);
  }

  function go(cmd) {
    var next = new URLSearchParams();
    next.set('cmd', cmd);
    ['scale', 'screen'].forEach(function (p) { if (query.has(p)) next.set(p, query.get(p)); });
    location.search = next.toString();
  }
  runButton.addEventListener('click', function () { go('/s'); });
  document.getElementById('configure').addEventListener('click', function () { go('/c'); });
  document.getElementById('fullscreen').addEventListener('click', function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(function (e) { show('Full screen refused: ' + e.message); });
    keySink.focus({ preventScroll: true });
  });
  document.addEventListener('fullscreenchange', fitCanvas);

  // The scale is chosen in CSS pixels and kept a whole number of device
  // pixels, so that the snow stays crisp: as many CSS pixels as still give a
  // 640x480 screen, or 2 on a smaller page (a phone), where the screen is
  // then kept as large as the dialogs need, the page scrolling to them.
  var minimumScreen = [640, 480], smallPageScreen = [420, 330];
  var settings = {
    displayWidth: Math.floor(stage.clientWidth * dpr),
    displayHeight: Math.floor(stage.clientHeight * dpr),
    scale: number('scale', 0),
    screenWidth: screenSize ? +screenSize[1] : 0,
    screenHeight: screenSize ? +screenSize[2] : 0,
    clock: number('clock', -1),
    holdAfter: number('clock', -1) >= 0 ? number('hold', -1) : -1
  };

  if (!settings.scale && !screenSize) {
    var w = stage.clientWidth, h = stage.clientHeight;
    var small = w < minimumScreen[0] || h < minimumScreen[1];
    var css = small ? 2 : Math.min(Math.floor(w / minimumScreen[0]), Math.floor(h / minimumScreen[1]));
    settings.scale = Math.max(1, Math.round(css * dpr));
    settings.screenWidth = Math.max(1, Math.floor(settings.displayWidth / settings.scale));
    settings.screenHeight = Math.max(1, Math.floor(settings.displayHeight / settings.scale));
    if (small) {
      settings.screenWidth = Math.max(settings.screenWidth, smallPageScreen[0]);
      settings.screenHeight = Math.max(settings.screenHeight, smallPageScreen[1]);
    }
  }

  window.Module = {
    arguments: ['--windir=/windows', '--'].concat(commandLine ? commandLine.split(' ') : []),
    frimaPage: {
      canvas: canvas,
      bar: bar,
      keySink: keySink,
      settings: settings,
      opened: function (width, height, scale) {
        frima.screen = [width, height];
        frima.scale = scale;
        frima.state = 'running';
        fitCanvas();
        show('');
      },
      firstFrame: function (ms) { frima.firstFrameMs = ms; },
      presented: function (drawn, changed) {
        frima.pixelsPut += drawn;
        frima.pixelsChanged += changed;
      },
      windows: function (topFirst) {
        frima.windows = topFirst;
        if (frima.state === 'ended') return;
        var active = topFirst.filter(function (w) { return w.active && w.title; })[0];
        document.title = active ? active.title + ' \u2013 FRIMA' : pageTitle;
        var dialog = topFirst.filter(function (w) { return w.active && !w.coversScreen; })[0];
        if (dialog) reveal(dialog);
        // Nothing is typed into the saver's own window (a key ends it): the
        // key sink is then read-only, without a blinking caret, which would
        // have the browser draw the page twice a second more.
        keySink.readOnly = !dialog;
      },
      // Keys the page keeps: Tab while no dialog is active moves on to the
      // bar (and not out of the page, which would count as leaving the saver).
      pageKey: function (e) {
        if (e.key !== 'Tab' || e.shiftKey || e.ctrlKey || e.altKey || e.metaKey) return false;
        if (frima.windows.some(function (w) { return w.active && !w.coversScreen; })) return false;
        e.preventDefault();
        runButton.focus();
        return true;
      },
      held: function (clock) {
        frima.heldAt = clock;
        frima.state = 'held';
      },
      ended: function (exitCode) {
        frima.exitCode = exitCode;
        frima.state = 'ended';
        document.title = pageTitle;
        canvas.style.cursor = '';
        keySink.readOnly = false;
        if (document.fullscreenElement) document.exitFullscreen(); // back to the page and its "Run again"
        show(commandLine.toLowerCase().replace(/^[-/]/, '') === 's' ? 'The saver has ended.'
                                                                     : 'The settings are closed.');
        runButton.textContent = 'Run again';
        runButton.focus();
      }
    },
    // The program's own messages (a platform that cannot start says why in one line).
    printErr: function (text) {
      console.warn(text);
      show(text);
    },
    onAbort: function (what) {
      frima.state = 'failed';
      show('The program stopped: ' + what);
    }
  };

  keySink.focus({ preventScroll: true });
  show('Loading\u2026');
  var script = document.createElement('script');
  script.src = 'frima.js';
  script.onerror = function () { show('frima.js did not load.'); };
  document.body.appendChild(script);
})();
