// Takes the README's pictures of the web page from headless Chromium.
//   node tools/web_screenshot.mjs SITE_DIR OUTPUT_DIR
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { Browser } from '../tests/web/browser.mjs';
import { serveSite } from '../tests/web/site_server.mjs';

const [siteDir, outDir] = process.argv.slice(2);
const shots = [
  // The saver on the stepped clock, stopped 100 ticks into the first plow pass.
  { file: 'web-saver.png', query: 'cmd=/s&clock=1&hold=36060', ready: `frima.state === 'held'` },
  { file: 'web-settings.png', query: 'cmd=/c', ready: `frima.windows.length === 1 && frima.firstFrameMs` },
  // A phone's page (390x844 CSS px), taken at 1 device pixel per CSS pixel.
  { file: 'web-phone.png', query: 'cmd=/c', ready: `frima.windows.length === 1 && frima.firstFrameMs`,
    viewport: { width: 390, height: 844, mobile: true } },
];

const site = await serveSite(siteDir, siteDir);
const browser = await Browser.launch();
try {
  const page = await browser.newPage();
  for (const shot of shots) {
    await page.send('Emulation.setDeviceMetricsOverride',
                    { width: 800, height: 560, mobile: false, ...shot.viewport, deviceScaleFactor: 1 });
    await page.navigate(site.url + 'index.html?' + shot.query);
    await page.until(`window.frima && ${shot.ready}`, 60000);
    await new Promise((r) => setTimeout(r, 300)); // the last frame painted
    const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(join(outDir, shot.file), Buffer.from(data, 'base64'));
  }
} finally {
  await browser.close();
  await site.close();
}
