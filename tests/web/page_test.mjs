// The saver's web page under headless Chromium: the canvas against the
// headless driver's screen, pointer and keys against the saver's rules, the
// settings dialog against control.ini on disk.
//   node page_test.mjs SITE_DIR FRIMA_EXECUTABLE
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Browser } from './browser.mjs';
import { serveSite } from './site_server.mjs';

const [siteDir, frimaExe] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'frima-web-'));
let browser, site, page;

before(async () => {
  writeFileSync(join(work, 'blank.html'), '<!doctype html><title>blank</title>');
  site = await serveSite(siteDir, work);
  browser = await Browser.launch();
  page = await browser.newPage();
});
after(async () => {
  await browser?.close();
  await site?.close();
  rmSync(work, { recursive: true, force: true });
});

// Runs the desktop program headless; its windows directory is a fresh folder
// unless given.  Returns that folder.
function runDesktop(options, saverArgs, windir = mkdtempSync(join(work, 'windir-'))) {
  try {
    execFileSync(frimaExe, ['--headless', '--windir', windir, ...options, '--', ...saverArgs], { stdio: 'pipe' });
  } catch (e) {
    if (e.status !== 124 && e.status !== 0 && e.status !== 1) throw e;
  }
  return windir;
}

// Opens the page with a fresh localStorage, holding the given files of the
// windows directory.
async function openPage(query, files = {}) {
  await page.navigate(site.url + 'test/blank.html');
  await page.evaluate('localStorage.clear()');
  await page.evaluate(`Object.entries(${JSON.stringify(files)}).forEach(([k, v]) => localStorage.setItem('windows/' + k, v))`);
  await page.navigate(site.url + 'index.html?' + query);
  await page.until(`window.frima && frima.state !== 'loading'`);
}

// How the canvas differs from a PNG of the test folder, pixel by pixel.
function compareCanvasWith(png) {
  return page.evaluate(`(async () => {
    const image = new Image();
    image.src = '/test/${png}';
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    const want = g.getImageData(0, 0, c.width, c.height).data;
    const screen = document.getElementById('screen');
    if (screen.width !== c.width || screen.height !== c.height)
      return { size: [screen.width, screen.height], want: [c.width, c.height] };
    const got = screen.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let differing = 0, first = null;
    for (let i = 0; i < want.length; i += 4) {
      if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) {
        if (!first) first = { x: (i / 4) % c.width, y: Math.floor(i / 4 / c.width), got: [...got.slice(i, i + 3)],
                              want: [...want.slice(i, i + 3)] };
        ++differing;
      }
    }
    return { differing, first };
  })()`);
}

test('the canvas after N ticks equals the headless screen after 60*N ms', async (t) => {
  // The second case stops while the plow drives along the bottom edge (its
  // first pass starts on tick 501).
  for (const { clock, ticks } of [{ clock: 4242, ticks: 150 }, { clock: 91, ticks: 560 }]) {
    await t.test(`clock ${clock}, ${ticks} ticks`, async () => {
      const png = `screen-${clock}-${ticks}.png`;
      runDesktop(['--clock', String(clock), '--for', String(60 * ticks), '--snapshot', join(work, png)], ['/s']);
      await openPage(`cmd=/s&screen=640x480&clock=${clock}&hold=${60 * ticks}`);
      await page.until(`frima.state === 'held'`, 30000);
      assert.equal(await page.evaluate('frima.heldAt'), clock + 60 * ticks);
      assert.deepEqual(await compareCanvasWith(png), { differing: 0, first: null });
    });
  }
});

// --- Input -------------------------------------------------------------------

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Pointer input at a screen pixel of the canvas.
async function pointer(type, x, y) {
  const [left, top, scale] = await page.evaluate(
    `(() => { const r = document.getElementById('screen').getBoundingClientRect();
              return [r.left, r.top, r.width / frima.screen[0]]; })()`);
  const at = [left + (x + 0.5) * scale, top + (y + 0.5) * scale];
  if (type === 'move') return page.mouse('mouseMoved', ...at);
  await page.mouse('mouseMoved', ...at);
  await page.mouse('mousePressed', ...at, 'left');
  await page.mouse('mouseReleased', ...at, 'left');
}

const saverShown = `frima.windows.some((w) => w.coversScreen)`;
const dialogs = `frima.windows.filter((w) => !w.coversScreen)`;

test('a pointer move of more than 3 px or a key press ends the saver', async (t) => {
  const cases = [
    { name: 'a move of 3 px (2 across, 1 down) keeps it', act: () => pointer('move', 102, 101), ends: false },
    { name: 'a move of 4 px (2 across, 2 down) ends it', act: () => pointer('move', 102, 102), ends: true },
    { name: 'a key ends it', act: () => page.key('Shift', 'ShiftLeft', 16), ends: true },
    { name: 'a dead key ends it', act: () => page.key('Dead', 'Equal', 187), ends: true },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await openPage('cmd=/s&screen=640x480');
      await page.until(saverShown);
      await pointer('move', 100, 100); // the first movement only records where the pointer is
      await c.act();
      if (c.ends) {
        await page.until(`frima.state === 'ended'`);
        assert.equal(await page.evaluate('frima.exitCode'), 0);
        assert.equal(await page.evaluate(`document.getElementById('run').textContent`), 'Run again');
      } else {
        await sleep(300);
        assert.equal(await page.evaluate('frima.state'), 'running');
      }
    });
  }
});

test('events of a kind the page does not send are dropped', async () => {
  await openPage('cmd=/s&screen=640x480');
  await page.until(saverShown);
  await pointer('move', 100, 100);
  // A desktop's Close and ScreenSize, numbers past the kinds, negative ones.
  for (const kind of [8, 9, 10, 255, -1, 2147483647, -2147483648])
    await page.evaluate(`frimaDriver.push([${kind}, 300, 200, 0, 16, 65, 0])`);
  await sleep(300);
  assert.equal(await page.evaluate('frima.state'), 'running');
  assert.deepEqual(await page.evaluate('frima.screen'), [640, 480]);
  assert.equal(await page.evaluate(`frima.windows.filter((w) => w.coversScreen)[0].rect.join()`), '0,0,640,480');
  await page.key('Shift', 'ShiftLeft', 16);
  await page.until(`frima.state === 'ended'`);
  assert.equal(await page.evaluate('frima.exitCode'), 0);
});

// A hash of the canvas without one rectangle (left, top, right, bottom).
function canvasOutside(rect) {
  return page.evaluate(`(() => {
    const s = document.getElementById('screen');
    const d = s.getContext('2d').getImageData(0, 0, s.width, s.height).data;
    const [l, t, r, b] = ${JSON.stringify(rect)};
    let h = 0;
    for (let y = 0; y < s.height; ++y)
      for (let x = 0; x < s.width; ++x)
        if (x < l || x >= r || y < t || y >= b) h = (h * 31 + d[(y * s.width + x) * 4]) | 0;
    return h;
  })()`);
}

// A click in the middle of an element of the page.
async function clickElement(id) {
  const [x, y] = await page.evaluate(`(() => { const r = document.getElementById('${id}').getBoundingClientRect();
                                               return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
  await page.mouse('mousePressed', x, y, 'left');
  await page.mouse('mouseReleased', x, y, 'left');
}

const cursorOverCanvas = `document.getElementById('screen').style.cursor`;

test('the ended page runs the saver again from its button', async () => {
  await openPage('cmd=/s&screen=640x480');
  await page.until(saverShown);
  await pointer('move', 100, 100); // over the saver window the cursor goes
  await page.until(`${cursorOverCanvas} === 'none'`);
  await page.key('Shift', 'ShiftLeft', 16);
  await page.until(`frima.state === 'ended'`);
  assert.equal(await page.evaluate(cursorOverCanvas), '');
  const reloaded = page.nextLoad();
  await clickElement('run');
  await reloaded;
  await page.until(`window.frima && ${saverShown}`);
  assert.equal(await page.evaluate('frima.state'), 'running');
});

test('the screen is the page at the largest whole-number scale that still gives 640x480', async (t) => {
  for (const { width, height, scale } of [{ width: 1000, height: 700, scale: 1 }, { width: 1400, height: 1100, scale: 2 }]) {
    await t.test(`${width}x${height}`, async () => {
      await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
      try {
        await openPage('cmd=/s');
        const [stageWidth, stageHeight] = await page.evaluate(
          `[document.getElementById('stage').clientWidth, document.getElementById('stage').clientHeight]`);
        assert.equal(await page.evaluate('frima.scale'), scale);
        assert.deepEqual(await page.evaluate('frima.screen'),
                         [Math.floor(stageWidth / scale), Math.floor(stageHeight / scale)]);
        assert.equal(await page.evaluate(`document.getElementById('screen').getBoundingClientRect().width`),
                     Math.floor(stageWidth / scale) * scale, 'each screen pixel is scale x scale page pixels');
      } finally {
        await page.send('Emulation.clearDeviceMetricsOverride');
      }
    });
  }
});

test('the bar shows the screen full screen, at a whole-number scale, and back', async () => {
  await openPage('cmd=/s&screen=320x240');
  await page.until(saverShown);
  await clickElement('fullscreen');
  await page.until(`document.fullscreenElement === document.getElementById('stage')`);
  const width = await page.until(`(() => { const w = document.getElementById('screen').getBoundingClientRect().width;
                                            return w > 320 && w; })()`);
  assert.equal(width % 320, 0);
  assert.equal(await page.evaluate('frima.state'), 'running', 'a click on the bar is no dismissal');
  // The bar is not part of the full screen: Esc, which also ends the saver, or the page leaves it.
  await page.evaluate('document.exitFullscreen()');
  await page.until(`!document.fullscreenElement && document.getElementById('screen').getBoundingClientRect().width === 320`);
});

test('with protection on, the prompt comes up over falling snow and only the right password ends the saver', async () => {
  // "kiC" is the stored form of "abc".
  const ini = '[ScreenSaver.Glimmets]\r\nPWProtected=1\r\n\r\n[ScreenSaver]\r\nPassword=kiC\r\n';
  await openPage('cmd=/s&screen=640x480', { 'control.ini': ini });
  await page.until(saverShown);
  await pointer('move', 10, 10);
  await pointer('move', 40, 40);
  const [prompt] = await page.until(`(() => { const d = ${dialogs}; return d.length === 1 && d[0].active && d; })()`);
  const before = await canvasOutside(prompt.rect);
  await sleep(400);
  assert.notEqual(await canvasOutside(prompt.rect), before, 'the snow goes on falling around the prompt');

  await page.type('wrong');
  await page.key('Enter', 'Enter', 13, '\r');
  const shown = await page.until(`(() => { const d = ${dialogs}; return d.length === 2 && d[0].active && d; })()`);
  assert.equal(shown[1].handle, prompt.handle, 'the notice is over the prompt');
  await page.key('Enter', 'Enter', 13, '\r');
  await page.until(`${dialogs}.length === 0`);
  await sleep(200);
  assert.equal(await page.evaluate('frima.state'), 'running');

  await pointer('move', 100, 100);
  await pointer('move', 140, 140);
  await page.until(`${dialogs}.length === 1`);
  await page.type('abc');
  await page.key('Enter', 'Enter', 13, '\r');
  await page.until(`frima.state === 'ended'`);
  assert.equal(await page.evaluate('frima.exitCode'), 0);
});

// A click on a control of the active window, as the headless scripts'
// "click #id [dx dy]": at that offset from its top left, else in its middle.
async function clickControl(id, offset) {
  const r = await page.until(`frima.controlRect(${id})`);
  const [x, y] = offset ? [r[0] + offset[0], r[1] + offset[1]] : [Math.floor((r[0] + r[2]) / 2), Math.floor((r[1] + r[3]) / 2)];
  await pointer('click', x, y);
}

// The scroll bar's left arrow, the check box that turns protection on, and
// the button that then opens the change-password dialog.
const leftArrow = [101, [4, 8]], protection = [113], setPassword = [112], ok = [1];

// A session of the settings dialog: run by the desktop program headless and
// played in the page, each leaves its control.ini.
async function settingsSession(steps) {
  const script = steps.map(([kind, ...a]) =>
    kind === 'click' ? `click #${a[0]}${a[1] ? ' ' + a[1].join(' ') : ''}\n` :
    kind === 'type' ? `type ${a[0]}\n` : kind === 'key' ? `key ${a[0]}\n` : `wait ${a[0]}\n`).join('');
  writeFileSync(join(work, 'session.txt'), Buffer.from('wait 100\n' + script, 'latin1'));
  const windir = runDesktop(['--for', '10000', '--input', join(work, 'session.txt')], ['/c']);
  const onDisk = readFileSync(join(windir, 'control.ini'), 'latin1');

  await openPage('cmd=/c&screen=640x480');
  await page.until(`${dialogs}.length === 1`);
  const keys = { Tab: ['Tab', 'Tab', 9], Enter: ['Enter', 'Enter', 13, '\r'] };
  for (const [kind, ...a] of steps) {
    if (kind === 'click') await clickControl(...a);
    else if (kind === 'key') await page.key(...keys[a[0]]);
    else if (kind === 'type') await typeComposed(a[0]);
    else await sleep(a[0]);
  }
  await page.until(`frima.state === 'ended'`);
  assert.equal(await page.evaluate('frima.exitCode'), 1);
  return { onDisk, inPage: await page.evaluate(`localStorage.getItem('windows/control.ini')`) };
}

// Types text key by key; a letter with an acute accent arrives as a dead key
// brings it: through composition.
async function typeComposed(text) {
  for (const ch of text) {
    if (ch.normalize('NFD').length === 1) {
      await page.type(ch);
      continue;
    }
    await page.send('Input.imeSetComposition', { text: '\u00b4', selectionStart: 1, selectionEnd: 1 });
    await page.send('Input.insertText', { text: ch });
  }
}

test('OK in the settings dialog leaves the same control.ini in localStorage as on disk', async () => {
  const { onDisk, inPage } = await settingsSession([['click', ...leftArrow], ['click', ...leftArrow],
    ['click', ...leftArrow], ['click', ...protection], ['click', ...ok]]);
  assert.match(onDisk, /PWProtected=1\r\n/);
  assert.match(onDisk, /Max_Snow=27\r\n/);
  assert.equal(inPage, onDisk);
});

test('a password typed with a composed letter is stored as the desktop stores it', async () => {
  // The new password twice and OK, then OK in the settings dialog.
  const password = 'Schn\u00e9e';
  const { onDisk, inPage } = await settingsSession([['click', ...protection], ['click', ...setPassword], ['wait', 100],
    ['type', password], ['key', 'Tab'], ['type', password], ['key', 'Enter'], ['wait', 100], ['click', ...ok]]);
  assert.match(onDisk, /\[ScreenSaver\]\r\nPassword=.+\r\n/);
  assert.equal(inPage, onDisk);
});

// Opens the change-password dialog from the settings dialog.
async function openChangePassword() {
  await openPage('cmd=/c&screen=640x480');
  await page.until(`${dialogs}.length === 1`);
  await clickControl(...protection);
  await clickControl(...setPassword);
  await page.until(`${dialogs}.length === 2`);
}

test('F1 in the change-password dialog opens the help file from the site', async () => {
  await openChangePassword();
  await page.key('F1', 'F1', 0x70);
  const help = await page.until(`frima.windows.find((w) => w.active && !w.coversScreen && ${dialogs}.length === 3)`);
  assert.ok(site.served.some(([path]) => path === '/control.hlp'));
  assert.ok(help.title.length > 0, JSON.stringify(help));
});

// Fills localStorage (the page's origin) until it takes not one more character.
const fillStorage = `(() => {
  let chunk = 'x'.repeat(1 << 20), i = 0;
  while (chunk.length) {
    try { localStorage.setItem('filler/' + i++, chunk); } catch (e) { chunk = chunk.substring(0, chunk.length >> 1); }
  }
})()`;

test('with localStorage full, OK and Set Password say the settings could not be saved, as on the desktop', async (t) => {
  const cases = [
    { name: 'OK in the settings dialog', caption: 'Orvel-Glimmets', open: 1,
      act: async () => { await clickControl(...protection); await clickControl(...ok); } },
    { name: 'OK in the change-password dialog', caption: 'Change Password', open: 2,
      act: async () => {
        await clickControl(...protection);
        await clickControl(...setPassword);
        await page.until(`${dialogs}.length === 2`);
        await page.type('abc');
        await page.key(...['Tab', 'Tab', 9]);
        await page.type('abc');
        await page.key('Enter', 'Enter', 13, '\r');
      } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await page.navigate(site.url + 'test/blank.html');
      await page.evaluate('localStorage.clear()');
      await page.evaluate(fillStorage);
      await page.navigate(site.url + 'index.html?cmd=/c&screen=640x480');
      await page.until(`window.frima && ${dialogs}.length === 1`);
      await c.act();
      // The message box over the dialog, which stays for another try or Cancel.
      const shown = await page.until(`(() => { const d = ${dialogs}; return d.length === ${c.open + 1} && d[0].active && d; })()`);
      assert.equal(shown[0].title, c.caption);
      await page.key('Enter', 'Enter', 13, '\r');
      await page.until(`${dialogs}.length === ${c.open}`);
      assert.equal(await page.evaluate('frima.state'), 'running');
      assert.equal(await page.evaluate(`localStorage.getItem('windows/control.ini')`), null);
    });
  }
  await page.evaluate('localStorage.clear()');
});

// --- The site -----------------------------------------------------------------

const siteFiles = ['control.hlp', 'frima.js', 'frima.wasm', 'icon-192.png', 'icon-512.png', 'icon.ico', 'index.html',
                   'page.css', 'page.js', 'service-worker.js', 'site.webmanifest'];

test('the site folder holds the site alone, and the service worker keeps every file of it', () => {
  assert.deepEqual(readdirSync(siteDir).sort(), siteFiles);
  const worker = readFileSync(join(siteDir, 'service-worker.js'), 'utf8');
  const kept = JSON.parse(/var siteFiles = (\[[^\]]*\])/.exec(worker)[1].replace(/'/g, '"'));
  assert.deepEqual(kept.filter((f) => f !== './').sort(), siteFiles.filter((f) => f !== 'service-worker.js'));
});

// The accessibility tree's node of an element: its role and name.
async function accessibleNode(selector) {
  const { root } = await page.send('DOM.getDocument');
  const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  const { nodes } = await page.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
  return { ignored: nodes[0].ignored, role: nodes[0].role?.value, name: nodes[0].name?.value };
}

test('the page says what it is, and its screen and key sink have names', async () => {
  await openPage('cmd=/s&screen=640x480');
  await page.until(saverShown);
  const heading = await page.evaluate(`document.querySelector('h1').textContent.replace(/\\s+/g, ' ')`);
  assert.match(heading, /Windows 3\.1 screen saver/);
  assert.match(heading, /in your browser/);
  assert.match(heading, /settings stay in this browser/);
  assert.equal(await page.evaluate(`document.activeElement.id`), 'keys');
  for (const selector of ['#screen', '#keys']) {
    const node = await accessibleNode(selector);
    assert.equal(node.ignored, false, selector);
    assert.ok(node.name, `${selector} has a name: ${JSON.stringify(node)}`);
  }
});

test('no console errors through a whole run, and the title follows what is shown', async (t) => {
  const cases = [
    { name: 'the saver, ended by a key', query: 'cmd=/s&screen=640x480', shown: saverShown, title: 'Orvel-Glimmets \u2013 FRIMA',
      end: () => page.key('Shift', 'ShiftLeft', 16) },
    { name: 'the settings, closed with OK', query: 'cmd=/c&screen=640x480', shown: `${dialogs}.length === 1`,
      title: 'Configure Glimmet \u2013 FRIMA', end: () => clickControl(...ok) },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      page.errors.length = 0;
      await openPage(c.query);
      await page.until(c.shown);
      assert.equal(await page.evaluate('document.title'), c.title);
      await c.end();
      await page.until(`frima.state === 'ended'`);
      await sleep(300);
      assert.equal(await page.evaluate('document.title'), 'Orvel-Glimmets \u2013 FRIMA');
      assert.deepEqual(page.errors, []);
    });
  }
});

test('Tab moves from the running saver to the bar without ending it; Shift ends it', async () => {
  await openPage('cmd=/s&screen=640x480');
  await page.until(saverShown);
  await pointer('move', 100, 100);
  await page.key('Tab', 'Tab', 9);
  await page.until(`document.getElementById('bar').contains(document.activeElement)`);
  await sleep(300);
  assert.equal(await page.evaluate('frima.state'), 'running');
  // From the bar, Enter on Full screen shows the saver full screen, still running.
  await page.evaluate(`document.getElementById('fullscreen').focus()`);
  await page.key('Enter', 'Enter', 13, '\r');
  await page.until(`document.fullscreenElement === document.getElementById('stage')`);
  assert.equal(await page.evaluate('frima.state'), 'running');
  await page.key('Shift', 'ShiftLeft', 16);
  await page.until(`frima.state === 'ended' && !document.fullscreenElement`);
});

test('on a phone (390x844, 3 device pixels per CSS pixel) the dialog buttons are finger-sized and the snow crisp', async () => {
  await page.send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
  try {
    await openPage('cmd=/c');
    await page.until(`${dialogs}.length === 1`);
    const [scale, screenWidth, canvasWidth] = await page.evaluate(
      `[frima.scale, frima.screen[0], document.getElementById('screen').getBoundingClientRect().width]`);
    assert.ok(Number.isInteger(scale), 'whole device pixels per screen pixel');
    assert.equal(canvasWidth * 3, screenWidth * scale);
    const cssPerPixel = scale / 3;
    for (const id of [1, 2]) {
      const r = await page.until(`frima.controlRect(${id})`);
      assert.ok((r[3] - r[1]) * cssPerPixel >= 44, `button ${id}: ${(r[3] - r[1]) * cssPerPixel} CSS px high`);
    }
    // The page scrolls to the dialog when the screen is wider than the page.
    const [dialog] = await page.evaluate(dialogs);
    const onPage = await page.evaluate(`(() => { const c = document.getElementById('screen').getBoundingClientRect();
      const k = c.width / frima.screen[0]; const r = ${JSON.stringify(dialog.rect)};
      return [c.left + r[0] * k, c.top + r[1] * k, c.left + r[2] * k, c.top + r[3] * k]; })()`);
    assert.ok(onPage[0] >= 0 && onPage[2] <= 390 && onPage[1] >= 0 && onPage[3] <= 844, JSON.stringify(onPage));
    // A tap on OK closes it.
    await clickControl(...ok);
    await page.until(`frima.state === 'ended'`);
  } finally {
    await page.send('Emulation.clearDeviceMetricsOverride');
  }
});

test('the manifest and the service worker make the page installable; a reload offline still runs the saver', async () => {
  const ownSite = await serveSite(siteDir, work); // an origin of its own, with nothing kept yet
  const offline = await browser.newPage();
  try {
    await offline.navigate(ownSite.url + 'index.html');
    const manifest = await offline.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    const data = JSON.parse(manifest.data);
    assert.ok(data.icons.some((i) => i.sizes === '512x512'));
    await offline.until(`navigator.serviceWorker.controller !== null`, 20000);
    assert.deepEqual((await offline.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    await offline.until(`caches.open('frima-site').then((c) => c.keys()).then((k) => k.length === ${siteFiles.length})`,
                        20000);
    await ownSite.close();
    await offline.evaluate('window.beforeTheReload = true');
    const reloaded = offline.nextLoad();
    await offline.send('Page.reload');
    await reloaded;
    assert.equal(await offline.evaluate('window.beforeTheReload'), undefined, 'a page of its own');
    await offline.until(`window.frima && frima.windows.some((w) => w.coversScreen)`, 20000);
    assert.equal(await offline.evaluate('frima.state'), 'running');
    assert.deepEqual(offline.errors.filter((e) => !/ERR_CONNECTION_REFUSED|Failed to load resource/.test(e)), []);
  } finally {
    await ownSite.close().catch(() => {});
    await offline.send('Page.close').catch(() => {});
  }
});
