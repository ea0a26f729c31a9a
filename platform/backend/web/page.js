// The page around the program: reads the address, sizes the canvas, runs the
// bar, and starts frima.js with the saver's command line.
//
// Address parameters:
//   cmd=/s          the saver's command line (default "/s"; "/c" the settings)
//   scale=N         show each screen pixel as NxN device pixels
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
  var commandLine = query.has('cmd') ? query.get('cmd') : '/s';

  function number(name, fallback) {
    var v = query.get(name);
    return v !== null && /^[0-9]+$/.test(v) ? +v : fallback;
  }
  var screenSize = /^([0-9]+)x([0-9]+)$/.exec(query.get('screen') || '');
  var dpr = window.devicePixelRatio || 1;

  // What the page and the tests can see of the program.
  var frima = window.frima = { state: 'loading', exitCode: null, firstFrameMs: null, heldAt: null,
                               screen: null, scale: null, commandLine: commandLine, windows: [], pixelsPut: 0,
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
    document.getElementById('keys').focus({ preventScroll: true });
  });
  document.addEventListener('fullscreenchange', fitCanvas);

  var settings = {
    displayWidth: Math.floor(stage.clientWidth * dpr),
    displayHeight: Math.floor(stage.clientHeight * dpr),
    scale: number('scale', 0),
    screenWidth: screenSize ? +screenSize[1] : 0,
    screenHeight: screenSize ? +screenSize[2] : 0,
    clock: number('clock', -1),
    holdAfter: number('clock', -1) >= 0 ? number('hold', -1) : -1
  };

  window.Module = {
    arguments: ['--windir=/windows', '--'].concat(commandLine ? commandLine.split(' ') : []),
    frimaPage: {
      canvas: canvas,
      bar: bar,
      keySink: document.getElementById('keys'),
      settings: settings,
      opened: function (width, height, scale) {
        frima.screen = [width, height];
        frima.scale = scale;
        frima.state = 'running';
        fitCanvas();
        show('');
      },
      firstFrame: function (ms) { frima.firstFrameMs = ms; },
      presented: function (pixels) { frima.pixelsPut += pixels; },
      windows: function (topFirst) {
        frima.windows = topFirst;
        var active = topFirst.filter(function (w) { return w.active && w.title; })[0];
        document.title = active ? active.title + ' \u2013 FRIMA' : 'FRIMA';
      },
      held: function (clock) {
        frima.heldAt = clock;
        frima.state = 'held';
      },
      ended: function (exitCode) {
        frima.exitCode = exitCode;
        frima.state = 'ended';
        canvas.style.cursor = '';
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

  document.getElementById('keys').focus({ preventScroll: true });
  show('Loading\u2026');
  var script = document.createElement('script');
  script.src = 'frima.js';
  script.onerror = function () { show('frima.js did not load.'); };
  document.body.appendChild(script);
})();
