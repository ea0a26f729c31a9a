// Headless Chromium driven over its DevTools protocol on a pipe (no network
// port, no packages): start it with a fresh profile, open pages, evaluate,
// dispatch input.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export class Browser {
  static async launch(executable = process.env.FRIMA_CHROMIUM || 'chromium') {
    const profile = mkdtempSync(join(tmpdir(), 'frima-chromium-'));
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--no-default-browser-check',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--disable-extensions', '--disable-dev-shm-usage', '--disable-breakpad', '--disable-crash-reporter', '--mute-audio', '--window-size=800,600', `--user-data-dir=${profile}`,
                  '--remote-debugging-pipe', 'about:blank'];
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: false });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.stderr = '';
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    child.stderr.on('data', (d) => { this.stderr = (this.stderr + d).slice(-4000); });
    let buffered = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      for (let end; (end = buffered.indexOf(0)) >= 0; buffered = buffered.subarray(end + 1))
        this.receive(JSON.parse(buffered.subarray(0, end).toString('utf8')));
    });
    child.on('exit', () => {
      for (const { reject } of this.pending.values()) reject(new Error('chromium ended: ' + this.stderr));
      this.pending.clear();
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const waiter = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiter) return;
      if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.resolve(message.result);
      return;
    }
    for (const l of this.listeners) l(message);
  }

  send(method, params = {}, sessionId = undefined, timeoutMs = 30000) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      // A browser that stops answering fails the test instead of hanging it.
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer from chromium in ${timeoutMs / 1000} s`));
      }, timeoutMs);
      const settle = (f) => (v) => { clearTimeout(timer); f(v); };
      this.pending.set(id, { resolve: settle(resolve), reject: settle(reject), method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Log.enable');
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
    } catch { /* already gone */ }
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    await this.exited;
    // Its child processes may still be writing to the profile for a moment.
    for (let attempt = 0; ; ++attempt) {
      try {
        rmSync(this.profile, { recursive: true, force: true });
        return;
      } catch (e) {
        if (attempt === 50) throw e;
        await new Promise((r) => setTimeout(r, 100));
      }
    }
  }
}

export class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.console = [];
    this.errors = []; // what the console shows as errors: uncaught exceptions, console.error, failed loads
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled') {
        const text = m.params.args.map((a) => a.value ?? a.description).join(' ');
        this.console.push(text);
        if (m.params.type === 'error' || m.params.type === 'assert') this.errors.push(text);
      }
      if (m.method === 'Runtime.exceptionThrown') {
        const text = 'exception: ' + m.params.exceptionDetails.text + ' ' +
                     (m.params.exceptionDetails.exception?.description ?? '');
        this.console.push(text);
        this.errors.push(text);
      }
      if (m.method === 'Log.entryAdded' && m.params.entry.level === 'error')
        this.errors.push(`${m.params.entry.source}: ${m.params.entry.text} ${m.params.entry.url ?? ''}`);
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  // Resolves at the next load event of the page, or fails after 30 s.
  nextLoad() {
    let listener, timer;
    return new Promise((resolve, reject) => {
      listener = (m) => {
        if (m.sessionId === this.sessionId && m.method === 'Page.loadEventFired') resolve();
      };
      this.browser.listeners.push(listener);
      timer = setTimeout(() => reject(new Error('the page did not load in 30 s')), 30000);
    }).finally(() => {
      clearTimeout(timer);
      this.browser.listeners.splice(this.browser.listeners.indexOf(listener), 1);
    });
  }

  async navigate(url) {
    const loaded = this.nextLoad();
    const result = await this.send('Page.navigate', { url });
    if (result.errorText) throw new Error(`${url}: ${result.errorText}`);
    await loaded;
  }

  // The value of an expression (awaited when it is a promise).
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate',
      { expression, returnByValue: true, awaitPromise: true });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  // Waits until the expression is true; its last value otherwise after timeoutMs.
  async until(expression, timeoutMs = 10000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > end)
        throw new Error(`timed out waiting for ${expression}; page said:\n${this.console.join('\n')}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  mouse(type, x, y, button = 'none') {
    return this.send('Input.dispatchMouseEvent',
      { type, x, y, button, buttons: button === 'left' && type === 'mousePressed' ? 1 : 0, clickCount: type === 'mouseMoved' ? 0 : 1 });
  }

  // A key pressed and released: key and code as a DOM KeyboardEvent names them.
  async key(key, code, windowsVirtualKeyCode, text = undefined) {
    const base = { key, code, windowsVirtualKeyCode, nativeVirtualKeyCode: windowsVirtualKeyCode };
    await this.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', text, ...base });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
  }

  // Types printable ASCII text key by key.
  async type(text) {
    for (const ch of text) {
      const upper = ch.toUpperCase();
      const code = /[A-Z]/.test(upper) ? 'Key' + upper : /[0-9]/.test(ch) ? 'Digit' + ch : ch === ' ' ? 'Space' : '';
      await this.key(ch, code, upper.charCodeAt(0), ch);
    }
  }
}
