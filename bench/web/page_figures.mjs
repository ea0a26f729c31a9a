// Figures of the web page under headless Chromium: what a visit downloads,
// how soon the first frame is on the canvas, and how fast ticks run in the
// browser beside the native program on the same stepped clock.
//   node page_figures.mjs SITE_DIR FRIMA_EXECUTABLE [LOADS]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { Browser } from '../../tests/web/browser.mjs';
import { serveSite } from '../../tests/web/site_server.mjs';

const [siteDir, frimaExe, loadsArg] = process.argv.slice(2);
const loads = Number(loadsArg || 10);
const ticks = 1000;
const kb = (n) => (n / 1024).toFixed(1) + ' KB';
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const site = await serveSite(siteDir, siteDir);
const browser = await Browser.launch();
const page = await browser.newPage();
try {
  const firstFrames = [];
  for (let i = 0; i < loads; ++i) {
    site.served.length = 0;
    await page.navigate(site.url + 'index.html?cmd=/s');
    firstFrames.push(await page.until('window.frima && frima.firstFrameMs'));
  }
  await page.until(`performance.getEntriesByType('resource').some((e) => e.name.endsWith('control.hlp'))`);
  let raw = 0, gzipped = 0;
  const parts = [];
  for (const [path] of site.served) {
    const bytes = readFileSync(join(siteDir, path === '/' ? 'index.html' : path.slice(1)));
    const packed = gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gzipped += packed;
    parts.push(`${path.slice(1)} ${kb(bytes.length)} (${kb(packed)} gzip)`);
  }
  console.log(`page weight: ${kb(raw)}, ${kb(gzipped)} gzip-compressed; ${parts.join(', ')}`);
  console.log(`first frame after navigation start, ${loads} loads: median ${median(firstFrames).toFixed(0)} ms, ` +
              `fastest ${Math.min(...firstFrames).toFixed(0)} ms, slowest ${Math.max(...firstFrames).toFixed(0)} ms`);

  // The same 1000 ticks on the stepped clock: in the page, and the native program headless.
  await page.navigate(site.url + `index.html?cmd=/s&screen=640x480&clock=0&hold=${60 * ticks}`);
  await page.until('window.frima && frima.firstFrameMs');
  const started = Date.now();
  await page.until(`frima.state === 'held'`, 120000);
  const web = Date.now() - started;
  const perTick = (await page.evaluate('frima.pixelsPut')) / ticks;
  const windir = mkdtempSync(join(tmpdir(), 'frima-bench-'));
  const nativeStart = process.hrtime.bigint();
  try {
    execFileSync(frimaExe, ['--headless', '--windir', windir, '--for', String(60 * ticks), '--', '/s']);
  } catch (e) {
    if (e.status !== 124) throw e;
  }
  const native = Number(process.hrtime.bigint() - nativeStart) / 1e6;
  rmSync(windir, { recursive: true, force: true });
  console.log(`${ticks} ticks on the stepped clock: page ${web} ms (${(web / ticks).toFixed(2)} ms a tick, ` +
              `presents and a turn of the browser's event loop included), native headless ${native.toFixed(0)} ms`);
  console.log(`canvas pixels put per tick: ${perTick.toFixed(0)} of the screen's ${640 * 480} ` +
              `(${(100 * perTick / (640 * 480)).toFixed(1)} %)`);
} finally {
  await browser.close();
  await site.close();
}
