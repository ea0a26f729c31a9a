// What the saver's page costs the browser: headless Chromium shows the page
// running the saver (/s, on the browser's own clock) and, in turn, a trivial
// canvas animation that draws every 60 ms, interleaved over several rounds;
// the CPU of all of Chromium's processes (from the nanoseconds the scheduler
// counts) is printed for each, with their ratio and the canvas pixels the
// page drew a tick.
//   node page_cpu.mjs SITE_DIR [SECONDS] [ROUNDS]   (defaults: 20 s, 3 rounds)
import { readFileSync, readdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { Browser } from '../../tests/web/browser.mjs';
import { serveSite } from '../../tests/web/site_server.mjs';

const [siteDir, secondsArg, roundsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 20), rounds = Number(roundsArg || 3);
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

// Nanoseconds on a CPU of every thread of the process family (ended ones drop out).
function cpuNs(root) {
  let total = 0;
  for (const pid of family(root)) {
    try {
      for (const task of readdirSync(`/proc/${pid}/task`))
        total += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
    } catch { /* gone */ }
  }
  return total;
}

const site = await serveSite(siteDir, here);
const browser = await Browser.launch();
const page = await browser.newPage();
await page.send('Emulation.setDeviceMetricsOverride', { width: 800, height: 482, deviceScaleFactor: 1, mobile: false });
const results = { saver: [], animation: [] };
let pixelsPerTick = [];
try {
  for (let round = 1; round <= rounds; ++round) {
    for (const which of ['saver', 'animation']) {
      await page.navigate(which === 'saver' ? site.url + 'index.html?cmd=/s' : site.url + 'test/trivial_canvas.html');
      if (which === 'saver') await page.until('window.frima && frima.firstFrameMs');
      await sleep(3000);
      const put0 = which === 'saver' ? await page.evaluate('frima.pixelsPut') : 0;
      const c0 = cpuNs(browser.child.pid), t0 = process.hrtime.bigint();
      await sleep(seconds * 1000);
      const c1 = cpuNs(browser.child.pid), t1 = process.hrtime.bigint();
      const elapsed = Number(t1 - t0);
      results[which].push(100 * (c1 - c0) / elapsed);
      if (which === 'saver') pixelsPerTick.push(((await page.evaluate('frima.pixelsPut')) - put0) / (elapsed / 60e6));
      console.error(`  round ${round}: ${which} ${results[which].at(-1).toFixed(2)} %`);
    }
  }
} finally {
  await browser.close();
  await site.close();
}
const saver = median(results.saver), animation = median(results.animation);
console.log(`Chromium (all processes) CPU as % of one core, median of ${rounds} rounds of ${seconds} s, 800x482:`);
console.log(`  saver page ${saver.toFixed(2)} % (${results.saver.map((v) => v.toFixed(2)).join(', ')}), ` +
            `canvas pixels drawn a tick ${median(pixelsPerTick).toFixed(0)}`);
console.log(`  trivial canvas animation ${animation.toFixed(2)} % (${results.animation.map((v) => v.toFixed(2)).join(', ')})`);
console.log(`  saver / animation ${(saver / animation).toFixed(2)} (goal <= 1.2: ${saver / animation <= 1.2 ? 'met' : 'not met'})`);
