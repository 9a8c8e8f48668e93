// SPDX-License-Identifier: MIT
// The page around the game: a new build reaching a returning player through
// a server with caching headers, a game that ends at its start, the picture
// fitted beside the lists of runs, the touch wheel's direction, the icons
// the page names, and the touch controls kept out of a notch.
//
//   node tests/web/test_shell.mjs BUILD-WEB-DIR ARTIFACTS-DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { KnownDevices } from 'puppeteer-core';
import { check, checkCount, fail, openGame, pass, runBrowser, serve, sleep, testArgs, waitUntil } from './lib.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { buildDir, artifacts } = testArgs('test_shell.mjs', { fresh: true, sub: 'shell' });

const PIXEL = KnownDevices['Pixel 5'];
function phone(landscape) {
  const [w, h] = [390, 844];
  return {
    userAgent: PIXEL.userAgent,
    viewport: { ...PIXEL.viewport, width: landscape ? h : w, height: landscape ? w : h, isLandscape: landscape },
  };
}
async function rect(g, selector) {
  return g.page.$eval(selector, (el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  });
}
async function pictureToPage(g, x, y) {
  const r = await rect(g, '#canvas');
  return { x: r.left + (x * r.width) / 320, y: r.top + (y * r.height) / 240 };
}

// A static server that sends a two-day-old Last-Modified and a max-age, as
// many do: the browser may answer from its HTTP cache without asking. A new
// build served there must still be what the returning player gets.
async function staleHeaders(browser) {
  console.log('# a new build behind caching headers: the next visit shows it');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'volley-web-'));
  fs.cpSync(buildDir, dir, { recursive: true });
  const server = await serve(dir, {
    headers: { 'Last-Modified': new Date(Date.now() - 2 * 86400e3).toUTCString(), 'Cache-Control': 'max-age=600' },
  });
  try {
    const g = await openGame(browser, server.url, {}, artifacts);
    await waitUntil(20, 'no service worker controls the page', () => g.page.evaluate(() => !!navigator.serviceWorker.controller));
    const before = await g.page.evaluate(() => caches.keys());
    const MARK = '<!-- the next build -->';
    fs.appendFileSync(path.join(dir, 'index.html'), `${MARK}\n`);
    execFileSync('cmake', [`-DSRC=${path.join(REPO, 'web/sw.js')}`, `-DDIR=${dir}`, '-P', path.join(REPO, 'web/make_sw.cmake')]);
    const name = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').match(/volley-[0-9a-f]{16}/)[0];
    await g.page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await waitUntil(20, 'the new worker did not replace the old cache',
      async () => JSON.stringify(await g.page.evaluate(() => caches.keys())) === JSON.stringify([name]));
    pass(`the new build's worker made its cache ${name} in place of ${before}`);
    const kept = await g.page.evaluate((n) => caches.open(n).then((c) => Promise.all(['./', 'index.html'].map(
      (f) => c.match(f).then((r) => (r ? r.text() : ''))))), name);
    check('the new cache holds the new build\'s page (at ./ and index.html), not the copy the browser had',
      kept.every((t) => t.includes(MARK)));
    await g.page.reload();
    await g.waitScreen('menu', 'stale_next_visit', 30);
    check('the next visit shows the new build', (await g.page.content()).includes(MARK));
    await g.close();
  } finally {
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A game that ends before its first frame: the reason stays on the page,
// which offers to play again (the whole game, since these arguments fail).
async function endsAtStart(browser, server) {
  console.log('# a game that ends at its start says why and offers to play again');
  const cases = [
    ['-l data/no_such_level', 'The game ended with status 2.', 'Failed to open file: data/no_such_level'],
    // A kept run's link opened where that run was never kept.
    ['-p /persistent/volley/replays/level_1_scouts.last.replay', 'The game ended with status 2.',
      'volley: /persistent/volley/replays/level_1_scouts.last.replay: '],
  ];
  for (const [args, text, why] of cases) {
    const g = await openGame(browser, server.url, { query: `?args=${encodeURIComponent(args)}` }, artifacts);
    await g.waitExit();
    // Emscripten hides the status on a timer after main: wait past it.
    await sleep(1000);
    const shown = await g.page.evaluate(() => ({
      hidden: document.getElementById('status').hidden,
      text: document.getElementById('status-text').textContent,
      why: document.getElementById('status-why').textContent,
      again: !document.getElementById('again').hidden && document.getElementById('again').getBoundingClientRect().width > 0,
    }));
    check(`${args}: the page says "${shown.text}" and why ("${shown.why}"), with "Play again"`,
      !shown.hidden && shown.text === text && shown.why.includes(why) && shown.again);
    await g.page.screenshot({ path: path.join(artifacts, `ended_${args.split(' ')[0].slice(1)}.png`) });
    await g.page.click('#again');
    await g.waitScreen('menu', 'again_main_menu', 30);
    check('Play again opened the whole game', new URL(g.page.url()).search === '');
    await g.close();
  }
}

// The desktop page at 1280 x 800 with a kept run: the lists of runs below
// the picture take room from it once they appear, and again when opened.
async function fitsDesktop(browser, server) {
  console.log('# the picture fits beside the lists of runs');
  const g = await openGame(browser, server.url, {}, artifacts);
  await g.page.setViewport({ width: 1280, height: 800 });
  await g.waitScreen('menu', 'fit_menu', 30);
  // A run kept in the player's storage, as a level played here keeps one.
  const par = fs.readFileSync(path.join(REPO, 'data/par/level_1_scouts.replay'), 'utf8');
  await g.page.evaluate((text) => new Promise((resolve, reject) => {
    const FS = window.Module.FS;
    FS.mkdirTree('/persistent/volley/replays');
    FS.writeFile('/persistent/volley/replays/level_1_scouts.last.replay', text);
    FS.syncfs(false, (e) => (e ? reject(e) : resolve()));
  }), par);
  await g.page.reload();
  await waitUntil(30, 'the lists of runs did not appear', () => g.page.evaluate(() =>
    !document.getElementById('runs').hidden && !document.getElementById('par-runs').hidden));
  await g.waitScreen('menu', 'fit_menu_lists', 30);
  for (const state of ['both lists shown', 'your runs opened']) {
    if (state === 'your runs opened') {
      await g.page.click('#runs summary');
      await sleep(300);
    }
    const m = await g.page.evaluate(() => {
      const c = document.getElementById('canvas').getBoundingClientRect();
      return { top: c.top, bottom: c.bottom, left: c.left, right: c.right, bar: document.getElementById('bar').getBoundingClientRect().top,
        w: innerWidth, h: innerHeight, sh: document.documentElement.scrollHeight };
    });
    await g.page.screenshot({ path: path.join(artifacts, `fit_${state.replace(/ /g, '_')}.png`) });
    check(`${state}: the picture (${m.left}, ${m.top} to ${m.right}, ${m.bottom}) is whole above the bar at ${m.bar}, ` +
      `nothing to scroll (${m.sh} of ${m.h})`,
    // Within half a pixel: layout rounds to fractions of one.
    m.top >= -0.5 && m.left >= -0.5 && m.right <= m.w + 0.5 && m.bottom <= m.bar + 0.5 && m.sh <= m.h && m.bottom - m.top > 200);
  }
  await g.close();
}

// The wheel on a phone: the items follow a swipe and a tap brings the item
// tapped. On the main menu "select level" is drawn above the middle item,
// "quit" below it.
async function swipe(g, dy) {
  const from = await pictureToPage(g, 160, 120);
  const touch = await g.page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= 10; ++i) {
    await touch.move(from.x, from.y + (dy * i) / 10);
    await sleep(15);
  }
  await touch.end();
}
async function tap(g, x, y) {
  const p = await pictureToPage(g, x, y);
  await g.page.touchscreen.tap(p.x, p.y);
}
async function touchWheel(browser, server) {
  console.log('# the touch wheel follows the finger; a tap brings the item tapped');
  // Each gesture on the main menu as it starts, then a tap on the middle item.
  const cases = [
    ['a tap on the item above', (g) => tap(g, 160, 60), '1: select level'],
    ['a swipe down', (g) => swipe(g, 60), '1: select level'],
    ['a tap on the item below', (g) => tap(g, 160, 185), '2: quit'],
    ['a swipe up', (g) => swipe(g, -60), '2: quit'],
  ];
  let g = null;
  for (const [name, gesture, line] of cases) {
    if (!g) g = await openGame(browser, server.url, { device: phone(false) }, artifacts);
    const label = `wheel_${name.replace(/ /g, '_')}`;
    await g.waitScreen('menu', `${label}_before`, 30);
    await gesture(g);
    await g.waitScreen('menu', label);
    await tap(g, 160, 120);
    await g.waitLine(line);
    pass(`${name} brought "${line.split(': ')[1]}" to the middle`);
    if (line === '2: quit') {
      await g.waitExit();
      g.checkNoProblems();
      await g.close();
      g = null;
    } else {
      // quit leaves the level list for the main menu, which starts again as it began.
      const q = await rect(g, '#quit');
      await g.page.touchscreen.tap(q.left + q.width / 2, q.top + q.height / 2);
    }
  }
}

// Every icon the page and its manifest name is served and is the size it says.
async function icons(browser, server) {
  console.log('# the icons the page and its manifest name');
  const g = await openGame(browser, server.url, {}, artifacts);
  const found = await g.page.evaluate(async () => {
    const named = [...document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"]')]
      .map((l) => [l.rel, l.href, l.getAttribute('sizes')]);
    const manifest = await (await fetch(document.querySelector('link[rel="manifest"]').href)).json();
    for (const i of manifest.icons) named.push(['manifest', new URL(i.src, location.href).href, i.sizes]);
    return Promise.all(named.map(async ([rel, href, sizes]) => {
      const res = await fetch(href, { cache: 'no-store' });
      let size = '';
      if (res.ok && res.headers.get('Content-Type') === 'image/png') {
        const bitmap = await createImageBitmap(await res.blob());
        size = `${bitmap.width}x${bitmap.height}`;
      }
      return { rel, href, sizes, status: res.status, size };
    }));
  });
  check(`an apple-touch-icon is named (${found.filter((f) => f.rel === 'apple-touch-icon').map((f) => f.href)})`,
    found.some((f) => f.rel === 'apple-touch-icon'));
  for (const f of found)
    check(`${f.rel} ${f.href}: served (${f.status})${f.size ? `, ${f.size} as it says (${f.sizes})` : ''}`,
      f.status === 200 && (!f.size || !f.sizes || f.sizes === f.size));
  await g.close();
}

// A phone with a notch: the controls stay inside the safe area, beside the
// picture, in landscape (notch at a side) and in portrait (at the top).
async function notch(browser, server) {
  console.log('# the touch controls keep out of a notch');
  const cases = [
    ['landscape', true, { top: 0, right: 47, bottom: 21, left: 47 }],
    ['portrait', false, { top: 47, right: 0, bottom: 34, left: 0 }],
  ];
  for (const [name, landscape, insets] of cases) {
    const g = await openGame(browser, server.url, { device: phone(landscape), insets }, artifacts);
    await g.waitScreen('menu', `notch_${name}`, 30);
    await g.page.screenshot({ path: path.join(artifacts, `notch_${name}.png`) });
    const w = landscape ? 844 : 390;
    const h = landscape ? 390 : 844;
    const picture = await rect(g, '#canvas');
    const out = [];
    for (const sel of ['#pause', '#quit', '#stick', '#mute', '#fullscreen-touch', '#help-open', '#fire']) {
      const r = await rect(g, sel);
      if (r.width === 0) fail(`${name}: ${sel} is not shown`);
      const inside = r.left >= insets.left && r.right <= w - insets.right && r.top >= insets.top && r.bottom <= h - insets.bottom;
      const clear = landscape ? r.right <= picture.left || r.left >= picture.right : r.top >= picture.bottom;
      if (!inside || !clear) out.push(`${sel} at ${Math.round(r.left)},${Math.round(r.top)} to ${Math.round(r.right)},${Math.round(r.bottom)}`);
    }
    check(`${name}, insets ${JSON.stringify(insets)}: every control inside the safe area and off the picture ` +
      `(${Math.round(picture.left)},${Math.round(picture.top)} to ${Math.round(picture.right)},${Math.round(picture.bottom)})` +
      `${out.length ? `; not: ${out.join('; ')}` : ''}`, out.length === 0);
    check(`${name}: the picture inside the safe area`, picture.left >= insets.left - 0.5 && picture.right <= w - insets.right + 0.5 &&
      picture.top >= insets.top - 0.5 && picture.bottom <= h - insets.bottom + 0.5);
    await g.close();
  }
}

await runBrowser(buildDir, async (browser, server) => {
  await staleHeaders(browser);
  await endsAtStart(browser, server);
  await fitsDesktop(browser, server);
  await touchWheel(browser, server);
  await icons(browser, server);
  await notch(browser, server);
  console.log(`PASS: ${checkCount()} checks (pictures in ${artifacts})`);
});
