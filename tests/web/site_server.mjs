// A loopback HTTP server for the built site (and files the tests add under
// /test/), on a port the system chooses.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.png': 'image/png', '.hlp': 'application/octet-stream', '.css': 'text/css',
                '.ico': 'image/x-icon', '.webmanifest': 'application/manifest+json' };

export async function serveSite(siteDir, extraDir) {
  const served = []; // [path, bytes] of every response, for the page weight
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const [root, rest] = path.startsWith('/test/') ? [extraDir, path.slice(6)] : [siteDir, path.slice(1) || 'index.html'];
    const file = normalize(join(root, rest));
    if (!file.startsWith(normalize(root))) { response.writeHead(403).end(); return; }
    try {
      const body = await readFile(file);
      served.push([path, body.length]);
      response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream',
                                'Cache-Control': 'no-store' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    served,
    // Closes the connections a browser keeps open too: the site is gone.
    close: () => new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); }),
  };
}
