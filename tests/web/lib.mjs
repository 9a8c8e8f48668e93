// SPDX-License-Identifier: MIT
// Shared helpers of the browser tests: a static server for build-web/, Debian's
// Chromium driven by puppeteer-core, and one game page with its printed lines,
// its canvas and its keys.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const FPS_RE = /^[0-9]+ frames in [0-9]+ secs = [0-9]+\.[0-9]+fps$/;
export const SLOW = Number(process.env.E2E_SLOW || 1);

let checks = 0;
export function pass(message) {
  checks += 1;
  console.log(`ok: ${message}`);
}
export class Failure extends Error {}
export function fail(message) {
  throw new Failure(message);
}
export function check(message, condition) {
  if (!condition) fail(message);
  pass(message);
}
export function checkCount() {
  return checks;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls fn (sync or async) every pauseMs (50 unless told) until it returns a
// true value; fails with the message after seconds (stretched by E2E_SLOW).
export async function waitUntil(seconds, message, fn, pauseMs = 50) {
  const end = Date.now() + seconds * SLOW * 1000;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) fail(message);
    await sleep(pauseMs);
  }
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// Where a thumb puts itself on the on-screen stick (its centre x, y and
// width w on the page) to move the crosshair towards the target, both in
// picture pixels: at the rim (the fast speed) while more than 30 pixels
// away, short of it (slow) nearer.
export function thumbOnStick(stick, crosshair, target) {
  const dx = target[0] - crosshair[0];
  const dy = target[1] - crosshair[1];
  const d = Math.hypot(dx, dy) || 1;
  const reach = (d > 30 ? 0.95 : 0.6) * (stick.w / 2);
  return [stick.x + (dx / d) * reach, stick.y + (dy / d) * reach];
}

// Serves dir on a free port of 127.0.0.1 and keeps what each request was
// answered with (path, status, bytes). headers: sent with every file, as a
// static server's caching headers are.
export async function serve(dir, { headers = {} } = {}) {
  const root = path.resolve(dir);
  const served = [];
  const server = http.createServer((req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, urlPath === '/' ? 'index.html' : urlPath);
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      served.push({ path: urlPath, status: 403, bytes: 0 });
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404).end();
        served.push({ path: urlPath, status: 404, bytes: 0 });
        return;
      }
      res.writeHead(200, { ...headers, 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(body);
      served.push({ path: urlPath, status: 200, bytes: body.length, gzip: zlib.gzipSync(body, { level: 9 }).length });
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, served, close: () => server.close() };
}

// The command line of a browser test, BUILD-WEB-DIR ARTIFACTS-DIR: both are
// needed and the build must hold the page. A fresh test empties its
// artifacts directory (or its subdirectory sub) first.
export function testArgs(script, { fresh = false, sub = '' } = {}) {
  const [buildDir, artifactsArg] = process.argv.slice(2);
  if (!buildDir || !artifactsArg) {
    console.log(`usage: node tests/web/${script} BUILD-WEB-DIR ARTIFACTS-DIR`);
    process.exit(2);
  }
  const artifacts = path.join(path.resolve(artifactsArg), sub);
  if (fresh) fs.rmSync(artifacts, { recursive: true, force: true });
  fs.mkdirSync(artifacts, { recursive: true });
  for (const f of ['index.html', 'volley.js', 'volley.wasm', 'volley.data'])
    if (!fs.existsSync(path.join(buildDir, f))) fail(`${buildDir}/${f} missing: build it with make web`);
  return { buildDir, artifacts };
}

// Serves the build, starts the browser, runs the scenarios with both and ends
// the process: status 0 when they all passed, 1 with the failure when one
// did not. The browser and the server are closed either way.
export async function runBrowser(buildDir, scenarios) {
  const server = await serve(buildDir);
  const chromium = await launch();
  let status = 0;
  try {
    await scenarios(chromium.browser, server);
  } catch (e) {
    console.log(e instanceof Failure ? `FAIL: ${e.message}` : `FAIL: ${e.stack}`);
    status = 1;
  } finally {
    await chromium.close();
    server.close();
  }
  process.exit(status);
}

// Debian's Chromium, headless, with a fresh profile and no network of its own.
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'volley-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: [
      '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--window-size=800,600',
      // Chromium 156's hidden omnibox popup (a page of its own) keeps half a
      // processor busy in headless mode, taking it from the game.
      '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup',
    ],
    defaultViewport: { width: 800, height: 600 },
    // Verifying every par run in one "-v" keeps the page's thread busy for
    // minutes (24 levels: about three on a loaded machine), and a look at the
    // page waits for it: puppeteer's 180 s default on one call ended the
    // test. The tests bound their own waits.
    protocolTimeout: 900000,
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Installed in the page before its scripts: pixel counts of the game's
// canvas, the time of the first lit picture, and, when asked, files written
// into the game's file system before it starts, a changed working directory,
// other arguments, and a scripted pad in the browser's standard layout.
function pageHooks(options) {
  const lit = (d, i) => d[i] > 51;
  const green = (d, i) => d[i] < 20 && d[i + 1] > 240 && d[i + 2] < 20;
  const marker = (d, i) => d[i] < 20 && Math.abs(d[i + 1] - 170) <= 8 && d[i + 2] < 20;
  window.volleyTest = {
    firstLitMs: null, // when any pixel of the picture was first lit
    // Read through a copy, so that the game's own canvas is never read back.
    copy: null,
    pixels() {
      const canvas = document.getElementById('canvas');
      if (!this.copy) this.copy = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
      this.copy.canvas.width = canvas.width;
      this.copy.canvas.height = canvas.height;
      this.copy.drawImage(canvas, 0, 0);
      return this.copy.getImageData(0, 0, canvas.width, canvas.height);
    },
    // Counts of lit, green (crosshair) and dark green (lock marker) pixels in
    // each region [w, h, x, y], of each colour [[r, g, b], region] (within 8
    // per channel), and a checksum of the whole picture and of each region.
    look(regions, colours = []) {
      const img = this.pixels();
      const d = img.data;
      const count = (r, test) => {
        const [w, h, x0, y0] = r;
        let n = 0;
        for (let y = y0; y < y0 + h; ++y)
          for (let x = x0; x < x0 + w; ++x) if (test(d, (y * img.width + x) * 4)) ++n;
        return n;
      };
      const all = [img.width, img.height, 0, 0];
      const checksum = ([w, h, x0, y0]) => {
        let s = 0;
        for (let y = y0; y < y0 + h; ++y)
          for (let x = x0; x < x0 + w; ++x) {
            const i = (y * img.width + x) * 4;
            s = (s * 31 + d[i] + d[i + 1] * 7 + d[i + 2] * 13) >>> 0;
          }
        return s;
      };
      const sum = checksum(all);
      // Middle of the crosshair's pixels, or null.
      let gx = 0, gy = 0, gn = 0;
      for (let y = 0; y < img.height; ++y)
        for (let x = 0; x < img.width; ++x)
          if (green(d, (y * img.width + x) * 4)) { gx += x; gy += y; ++gn; }
      return {
        crosshair: gn ? [gx / gn, gy / gn] : null,
        lit: count(all, lit),
        green: count(all, green),
        marker: count(all, marker),
        regions: regions.map((r) => count(r, lit)),
        regionSums: regions.map(checksum),
        markerRegions: regions.map((r) => count(r, marker)),
        colours: colours.map(([rgb, r]) => count(r, (d, i) => Math.abs(d[i] - rgb[0]) <= 8 &&
          Math.abs(d[i + 1] - rgb[1]) <= 8 && Math.abs(d[i + 2] - rgb[2]) <= 8)),
        sum,
      };
    },
    png() {
      return document.getElementById('canvas').toDataURL('image/png');
    },
  };
  const watchFirstLit = () => {
    if (document.getElementById('canvas')) {
      const d = window.volleyTest.pixels().data;
      for (let i = 0; i < d.length; i += 4) {
        if (Math.max(d[i], d[i + 1], d[i + 2]) > 51) {
          window.volleyTest.firstLitMs = performance.now();
          return;
        }
      }
    }
    requestAnimationFrame(watchFirstLit);
  };
  requestAnimationFrame(watchFirstLit);

  const preset = {};
  if (options.args) preset.arguments = options.args;
  if (options.frameTimes) preset.frameTimes = [];
  if (options.files || options.cwd) {
    preset.preRun = [
      (Module) => {
        const FS = Module.FS;
        for (const [name, base64] of Object.entries(options.files || {})) {
          const parts = name.split('/').filter(Boolean);
          let dir = '';
          for (const part of parts.slice(0, -1)) {
            dir += '/' + part;
            if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
          }
          FS.writeFile('/' + parts.join('/'), Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
        }
        if (options.cwd) FS.chdir(options.cwd);
      },
    ];
  }
  window.Module = preset;

  if (options.pad) {
    // One pad in the browser's standard layout: 17 buttons, 4 axes.
    const pad = {
      id: 'Scripted pad (STANDARD GAMEPAD)',
      index: 0,
      mapping: 'standard',
      connected: true,
      timestamp: 1,
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
      axes: [0, 0, 0, 0],
    };
    let shown = false;
    Object.defineProperty(Navigator.prototype, 'getGamepads', {
      configurable: true,
      value: () => (shown ? [pad, null, null, null] : [null, null, null, null]),
    });
    window.volleyPad = {
      button(i, down) {
        pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
        pad.timestamp += 1;
        if (!shown) {
          // A browser reveals a pad on its first button press.
          shown = true;
          window.dispatchEvent(new Event('gamepadconnected'));
        }
      },
      axis(i, value) {
        pad.axes[i] = value;
        pad.timestamp += 1;
      },
    };
  }
}

// Opens the game page. Every console message, page error and failed request
// is kept; lines printed by the game are console.log messages in order.
// options.files: {path: Buffer} written into the game's file system.
export async function openGame(browser, url, options = {}, artifacts = null) {
  if (options.files) {
    const files = {};
    for (const [name, bytes] of Object.entries(options.files)) files[name] = Buffer.from(bytes).toString('base64');
    options = { ...options, files };
  }
  const page = await browser.newPage();
  const session = { page, lines: [], stderr: [], problems: [], artifacts, consumed: 0 };
  const pageUrl = (u) => u.split(/[?#]/)[0];
  page.on('console', (msg) => {
    const type = msg.type();
    if (type === 'log') {
      session.lines.push(msg.text());
    } else if (type === 'warn' && pageUrl(msg.location().url || '') === pageUrl(page.url())) {
      // The page's own warnings are the game's standard error.
      session.stderr.push(msg.text());
    } else if (type === 'error' || type === 'warn' || type === 'warning' || type === 'assert') {
      session.problems.push(`console ${type}: ${msg.text()}`);
    }
  });
  // A phone (options.device: puppeteer's KnownDevices entry, its viewport
  // perhaps turned), emulated before the page opens.
  if (options.device) await page.emulate(options.device);
  // A notch and rounded corners (options.insets: CSS pixels of each edge
  // outside the safe area), as env(safe-area-inset-*) gives them.
  if (options.insets) {
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: options.insets });
  }
  // A slower processor (options.throttle times), from the page's first script on.
  if (options.throttle > 1) {
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: options.throttle });
  }
  page.on('pageerror', (err) => session.problems.push(`page error: ${err.message}`));
  page.on('requestfailed', (req) => session.problems.push(`request failed: ${req.url()}`));
  page.on('response', (res) => {
    if (res.status() >= 400) session.problems.push(`HTTP ${res.status()}: ${res.url()}`);
  });
  await page.evaluateOnNewDocument(pageHooks, options);
  await page.goto(url + (options.query || ''));
  return Object.assign(session, sessionMethods);
}

const sessionMethods = {
  // Waits for the next printed line equal to text, after the last one waited for.
  async waitLine(text, seconds = 30) {
    await waitUntil(seconds, `line "${text}" not printed within ${seconds} s (printed: ${JSON.stringify(this.story())})`, () => {
      const i = this.lines.indexOf(text, this.consumed);
      if (i < 0) return false;
      this.consumed = i + 1;
      return true;
    });
    pass(`printed "${text}"`);
  },
  // Everything printed but the frame-rate reports.
  story() {
    return this.lines.filter((l) => !FPS_RE.test(l));
  },
  expectStory(want) {
    const got = this.story();
    if (JSON.stringify(got) !== JSON.stringify(want))
      fail(`printed lines differ:\n  want ${JSON.stringify(want)}\n  got  ${JSON.stringify(got)}`);
    pass(`printed lines as expected (${want.length} lines)`);
  },
  rates() {
    return this.lines.filter((l) => FPS_RE.test(l)).map((l) => parseFloat(l.split(' = ')[1]));
  },
  checkFpsRange(low, high) {
    const rates = this.rates().sort((a, b) => a - b);
    if (rates.length === 0) fail('no frame-rate line printed');
    const median = rates[Math.floor((rates.length - 1) / 2)];
    if (median < low || median > high) fail(`median frame rate ${median} outside ${low} to ${high}: ${rates}`);
    const bad = rates.filter((r) => r < low * 0.6 || r > high * 1.2);
    if (bad.length) fail(`frame-rate line far outside ${low} to ${high}: ${bad}`);
    pass(`${rates.length} frame-rate lines, median ${median} fps`);
  },
  async look(regions = [], colours = []) {
    return this.page.evaluate((r, c) => window.volleyTest.look(r, c), regions, colours);
  },
  async savePicture(name) {
    if (!this.artifacts) return;
    const url = await this.page.evaluate(() => window.volleyTest.png());
    fs.writeFileSync(path.join(this.artifacts, `${name}.png`), Buffer.from(url.split(',')[1], 'base64'));
  },
  // Waits until the picture shows state, as the desktop end-to-end tests judge it:
  //   menu   - lit text, no crosshair, unchanged for 300 ms (a menu at rest)
  //   play   - the crosshair is drawn
  //   marker - a lock marker is drawn
  async waitScreen(state, name, seconds = 20, accept = () => true) {
    let lastSum = null;
    let since = 0;
    const seen = await waitUntil(seconds, `screen did not show "${state}" within ${seconds} s (${name})`, async () => {
      const v = await this.look(this.regions || []);
      let ok = false;
      if (state === 'menu') {
        if (v.green !== 0 || v.lit <= 150 || v.sum !== lastSum) {
          lastSum = v.sum;
          since = Date.now();
        } else {
          ok = Date.now() - since >= 300;
        }
      } else if (state === 'play') {
        ok = v.green > 0;
      } else if (state === 'marker') {
        ok = v.marker > 20;
      } else {
        fail(`unknown screen state ${state}`);
      }
      return ok && accept(v) ? v : null;
    });
    await this.savePicture(name);
    pass(`screen shows ${state} (${name}.png)`);
    return seen;
  },
  async key(...names) {
    for (const name of names) {
      await this.page.keyboard.press(name);
      await sleep(30);
    }
  },
  async hold(name) {
    await this.page.keyboard.down(name);
  },
  async release(name) {
    await this.page.keyboard.up(name);
  },
  // Waits for the game's end; returns the page's message.
  async waitExit(seconds = 20) {
    return waitUntil(seconds, `the game did not end within ${seconds} s`, () =>
      this.page.evaluate(() => {
        const s = document.getElementById('status');
        return !s.hidden && document.title.endsWith('(ended)') ? document.getElementById('status-text').textContent : null;
      }),
    );
  },
  // No error, no warning of the browser, no failed request; on standard error
  // exactly the lines given.
  // allowed: patterns of console lines that are expected here.
  checkNoProblems(stderr = [], allowed = []) {
    const problems = this.problems.filter((p) => !allowed.some((re) => re.test(p)));
    if (problems.length) fail(`the console reported:\n  ${problems.join('\n  ')}`);
    if (JSON.stringify(this.stderr) !== JSON.stringify(stderr))
      fail(`standard error:\n  want ${JSON.stringify(stderr)}\n  got  ${JSON.stringify(this.stderr)}`);
    pass(`no error, warning or failed request in the console; ${stderr.length} lines on standard error, as expected`);
  },
  async close() {
    await this.page.close();
  },
};

// A run the page kept in its stored data directory (file: its path there),
// or '' when there is none.
export async function keptReplay(page, file) {
  return page.evaluate((f) => (window.Module.FS.analyzePath(f).exists ? window.Module.FS.readFile(f, { encoding: 'utf8' }) : ''),
    file);
}

// Verifies a replay's text with the desktop build's -v (VOLLEY_DESKTOP, or
// the volley beside the artifacts directory) in dir, with the files of the
// repository's fixtureDirs beside it. Whether it is OK with the replay's own
// final digest, and -v's line.
export function desktopVerifies(artifacts, dir, fixtureDirs, text) {
  const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
  fs.mkdirSync(dir, { recursive: true });
  for (const from of fixtureDirs)
    for (const f of fs.readdirSync(path.join(repo, from))) fs.copyFileSync(path.join(repo, from, f), path.join(dir, f));
  fs.writeFileSync(path.join(dir, 'run.replay'), text);
  const desktop = process.env.VOLLEY_DESKTOP || path.join(artifacts, '..', 'volley');
  if (!fs.existsSync(desktop)) fail(`no desktop build at ${desktop} to verify a run (set VOLLEY_DESKTOP)`);
  let out = '';
  try {
    out = execFileSync(desktop, ['-v', 'run.replay'], {
      cwd: dir,
      encoding: 'utf8',
      env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy', ASAN_OPTIONS: 'detect_leaks=0',
        VOLLEY_DATA_HOME: path.join(dir, 'home') },
    });
  } catch (e) {
    fail(`the desktop's -v failed on ${dir}/run.replay: ${e.stdout || ''}${e.stderr || ''}`);
  }
  const final = text.match(/^final ([0-9a-f]{16})$/m);
  return { ok: final !== null && out.trim().endsWith(`digest ${final[1]}: OK`), line: out.trim() };
}
