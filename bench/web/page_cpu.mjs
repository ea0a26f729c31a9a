// What the saver's page costs the browser, beside a trivial canvas animation
// of the same canvas size, shown at the same scale, drawing at the saver's
// cadence (every 60 ms).  Each runs in a headless Chromium of its own, both
// at once, so that both see the same load; after a warm-up (the browser
// compiles the program's hot code again, in the background, for its first
// half minute or so), each round reads the CPU of every thread of both
// browsers over the same seconds, from the nanoseconds the scheduler counts.
// Printed: the medians, their ratio, where each browser's time goes, and the
// canvas pixels drawn a tick beside those that changed.
//   node page_cpu.mjs SITE_DIR [SECONDS] [ROUNDS] [SCALE] [WARMUP]
//   (defaults: 20 s, 3 rounds, the page's own scale, 40 s)
import { readFileSync, readdirSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { Browser } from '../../tests/web/browser.mjs';
import { serveSite } from '../../tests/web/site_server.mjs';

const [siteDir, secondsArg, roundsArg, scaleArg, warmupArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 20), rounds = Number(roundsArg || 3), warmup = Number(warmupArg || 40);
const viewport = { width: 800, height: 600 };
const here = dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (v) => { const s = [...v].sort((a, b) => a - b); const n = s.length; return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2; };

// The process and all its descendants, from /proc.
function family(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  const out = new Set([root]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents) if (out.has(parent) && !out.has(pid)) { out.add(pid); grown = true; }
  }
  return [...out];
}

// Where a thread's time is counted: the page's main thread, its compositor,
// the GPU process (which composites the frames, in software here), the rest.
function partOf(pid, thread) {
  let type = 'browser';
  try { type = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'))?.[1] ?? 'browser'; } catch { /* gone */ }
  if (type === 'renderer') return thread === 'Compositor' ? 'compositor' : thread === 'chromium' ? 'main' : 'other';
  return type === 'gpu-process' ? 'gpu' : 'other';
}
const parts = ['main', 'compositor', 'gpu', 'other'];

// Nanoseconds on a CPU of every thread of the process family, by part.
function cpuNs(root) {
  const total = Object.fromEntries(parts.map((p) => [p, 0]));
  for (const pid of family(root)) {
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        const thread = readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim();
        total[partOf(pid, thread)] += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
      }
    } catch { /* gone */ }
  }
  return total;
}

async function open(url) {
  const browser = await Browser.launch();
  const page = await browser.newPage();
  await page.send('Emulation.setDeviceMetricsOverride', { ...viewport, deviceScaleFactor: 1, mobile: false });
  await page.navigate(url);
  return { browser, page };
}

const site = await serveSite(siteDir, here);
const shown = {};
try {
  shown.saver = await open(site.url + 'index.html?cmd=/s' + (scaleArg ? '&scale=' + scaleArg : ''));
  const [screen, scale] = await shown.saver.page.until('window.frima && frima.firstFrameMs && [frima.screen, frima.scale]');
  shown.animation = await open(site.url + `test/trivial_canvas.html?screen=${screen.join('x')}&scale=${scale}`);
  console.error(`  warming up for ${warmup} s`);
  await sleep(warmup * 1000);

  const results = { saver: [], animation: [] }, byPart = { saver: [], animation: [] };
  const drawn = [], changed = [];
  for (let round = 1; round <= rounds; ++round) {
    const counts = () => shown.saver.page.evaluate('[frima.pixelsPut, frima.pixelsChanged || 0]');
    const p0 = await counts();
    const c0 = { saver: cpuNs(shown.saver.browser.child.pid), animation: cpuNs(shown.animation.browser.child.pid) };
    const t0 = process.hrtime.bigint();
    await sleep(seconds * 1000);
    const c1 = { saver: cpuNs(shown.saver.browser.child.pid), animation: cpuNs(shown.animation.browser.child.pid) };
    const elapsed = Number(process.hrtime.bigint() - t0);
    const p1 = await counts();
    for (const which of ['saver', 'animation']) {
      const part = Object.fromEntries(parts.map((p) => [p, 100 * (c1[which][p] - c0[which][p]) / elapsed]));
      byPart[which].push(part);
      results[which].push(parts.reduce((sum, p) => sum + part[p], 0));
    }
    const ticks = elapsed / 60e6;
    drawn.push((p1[0] - p0[0]) / ticks);
    changed.push((p1[1] - p0[1]) / ticks);
    console.error(`  round ${round}: saver ${results.saver.at(-1).toFixed(2)} %, animation ` +
                  `${results.animation.at(-1).toFixed(2)} %, load average ${loadavg()[0].toFixed(2)}`);
  }
  const saver = median(results.saver), animation = median(results.animation);
  const list = (v) => v.map((x) => x.toFixed(2)).join(', ');
  const split = (which) => parts.map((p) => `${p} ${median(byPart[which].map((x) => x[p])).toFixed(2)}`).join(', ');
  console.log(`Chromium (all processes) CPU as % of one core, median of ${rounds} rounds of ${seconds} s after ` +
              `${warmup} s, screen ${screen.join('x')} at scale ${scale} on an ${viewport.width}x${viewport.height} page, ` +
              `load average ${loadavg().map((x) => x.toFixed(2)).join(' ')}:`);
  console.log(`  saver page ${saver.toFixed(2)} % (${list(results.saver)}): ${split('saver')}`);
  console.log(`  trivial canvas animation ${animation.toFixed(2)} % (${list(results.animation)}): ${split('animation')}`);
  console.log(`  canvas pixels a tick: drawn ${median(drawn).toFixed(0)}, changed ${median(changed).toFixed(0)}`);
  console.log(`  saver / animation ${(saver / animation).toFixed(2)} (goal <= 1.2: ${saver / animation <= 1.2 ? 'met' : 'not met'})`);
} finally {
  for (const { browser } of Object.values(shown)) await browser.close();
  await site.close();
}
