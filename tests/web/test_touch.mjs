// SPDX-License-Identifier: MIT
// The web build on a phone: Chromium emulating a touch phone, in portrait
// and in landscape, played by touch alone (the menus turned by swipes and
// taps, a level won, pause and resume, quit); the page fits the screen and
// its touch controls give way to a key. Then the installable web app: no
// installability errors, a service worker that controls the page, an
// offline reload that plays a level, and a new build's worker that replaces
// the old build's cache.
//
//   node tests/web/test_touch.mjs BUILD-WEB-DIR ARTIFACTS-DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { KnownDevices } from 'puppeteer-core';
import { check, checkCount, desktopVerifies, fail, keptReplay, openGame, pass, runBrowser, serve, sleep, testArgs, thumbOnStick, waitUntil } from './lib.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { buildDir, artifacts } = testArgs('test_touch.mjs');

// A phone of 390 x 844 CSS pixels, touch, held either way.
const PHONE = KnownDevices['Pixel 5'];
function phone(landscape) {
  const [w, h] = [390, 844];
  return {
    userAgent: PHONE.userAgent,
    viewport: { ...PHONE.viewport, width: landscape ? h : w, height: landscape ? w : h, isLandscape: landscape },
  };
}

// The desktop tests' campaign data with the shipped font, plus this test's
// campaign: a level of two boxes either side of the crosshair whose score
// needs both in one volley, then a long level.
function fixtureFiles() {
  const files = {};
  for (const c of 'abcdefghijklmnopqrstuvwxyz0123456789') files[`fixture/${c}`] = fs.readFileSync(path.join(REPO, 'data', c));
  for (const dir of ['tests/e2e/fixtures/data', 'tests/web/fixtures'])
    for (const f of fs.readdirSync(path.join(REPO, dir))) files[`fixture/${f}`] = fs.readFileSync(path.join(REPO, dir, f));
  return files;
}

// Where an element or a point of the picture is on the page, in CSS pixels.
async function centreOf(g, selector) {
  return g.page.$eval(selector, (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, h: r.height, shown: r.width > 0 && r.height > 0 };
  });
}
async function pictureToPage(g, x, y) {
  const r = await g.page.$eval('#canvas', (el) => {
    const b = el.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return { x: r.left + (x * r.width) / 320, y: r.top + (y * r.height) / 240 };
}
async function tapPicture(g, x, y) {
  const p = await pictureToPage(g, x, y);
  await g.page.touchscreen.tap(p.x, p.y);
}
// Width of the pause line under PAUSED: the columns of its band that hold
// its blue (the canvas smooths the strokes, so any clearly blue pixel).
async function hintWidth(g) {
  return g.page.evaluate(() => {
    const img = window.volleyTest.pixels();
    const d = img.data;
    let first = -1, last = -1;
    for (let x = 0; x < img.width; ++x)
      for (let y = 130; y < 144; ++y) {
        const i = (y * img.width + x) * 4;
        if (d[i + 2] > 100 && d[i + 2] > d[i] + 40 && d[i + 2] > d[i + 1] + 20) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    return first < 0 ? 0 : last - first + 1;
  });
}
async function tapButton(g, selector) {
  const c = await centreOf(g, selector);
  if (!c.shown) fail(`${selector} is not shown`);
  await g.page.touchscreen.tap(c.x, c.y);
}
// A swipe over the picture's middle, up (dy < 0) or down, in small steps.
async function swipe(g, dy) {
  const from = await pictureToPage(g, 160, 120);
  const touch = await g.page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= 10; ++i) {
    await touch.move(from.x, from.y + (dy * i) / 10);
    await sleep(15);
  }
  await touch.end();
}

// The lit middle of the picture within [x0, x1) across the rows between the
// heads-up display's (the boxes of the test level).
async function litCentre(g, x0, x1) {
  return g.page.evaluate((x0, x1) => {
    const img = window.volleyTest.pixels();
    let sx = 0, sy = 0, n = 0;
    for (let y = 30; y < 215; ++y)
      for (let x = x0; x < x1; ++x) {
        const i = (y * img.width + x) * 4;
        const d = img.data;
        if (d[i] > 100 && d[i + 1] > 100 && d[i + 2] > 100) { sx += x; sy += y; ++n; }
      }
    return n > 20 ? [sx / n, sy / n] : null;
  }, x0, x1);
}

// Holds the on-screen stick towards the point until the crosshair is over
// it, as a thumb would: pushed to the rim (fast) while far, short of it
// near, and let go once there. The stick has eight directions and two
// speeds: looked at every 50 ms, the crosshair was seen every 5 frames (10
// pixels), and a goal of 3 pixels was stepped over round and round on a
// quiet machine (x at 98, 88, 90, 100 for 15 s with the goal at 95). So it
// is watched without a pause, and the goal is within 8 pixels of the middle,
// well inside either box (about 60 x 50 pixels), which a busy machine that
// sees it only every few frames still catches; the lock that follows shows
// that the crosshair really came onto the box.
async function stickTo(g, target, label) {
  const stick = await centreOf(g, '#stick');
  let touch = null;
  await waitUntil(15, `the stick did not bring the crosshair to ${label}`, async () => {
    const v = await g.look();
    if (!v.crosshair) return false;
    if (Math.hypot(target[0] - v.crosshair[0], target[1] - v.crosshair[1]) <= 8) return true;
    const [x, y] = thumbOnStick(stick, v.crosshair, target);
    if (!touch) touch = await g.page.touchscreen.touchStart(x, y);
    else await touch.move(x, y);
    return false;
  }, 0);
  if (touch) await touch.end();
  pass(`the stick brought the crosshair to ${label}`);
}

async function fitsScreen(g, name, fill = true) {
  const m = await g.page.evaluate(() => {
    const d = document.documentElement;
    const c = document.getElementById('canvas').getBoundingClientRect();
    return {
      sw: d.scrollWidth, sh: d.scrollHeight, w: innerWidth, h: innerHeight, cw: c.width, ch: c.height, ctop: c.top,
      touch: document.body.classList.contains('touch'),
    };
  });
  check(`${name}: the document fits the ${m.w} x ${m.h} screen, nothing to scroll (${m.sw} x ${m.sh})`,
    m.sw <= m.w && m.sh <= m.h);
  check(`${name}: touch controls shown`, m.touch);
  if (!fill) {
    // A 4:3 tablet's screen is the picture's shape: the picture leaves the controls their room.
    const sides = m.w > m.h ? (m.w - m.cw) / 2 : m.h - m.ctop - m.ch;
    check(`${name}: a ${m.cw} x ${m.ch} picture leaves the controls ${sides} pixels`, sides >= 150 && m.cw >= m.w / 2);
  } else if (m.w > m.h) check(`${name}: the picture fills the height (${m.cw} x ${m.ch})`, Math.abs(m.ch - m.h) <= 1);
  else check(`${name}: the picture fills the width at the top (${m.cw} x ${m.ch} at ${m.ctop})`,
    Math.abs(m.cw - m.w) <= 1 && m.ctop <= 1);
  return m;
}

// Both boxes of the test level in one volley: fire held on its button while
// the stick takes the crosshair to the left box and then to the right one;
// or, with the crosshair chasing the finger, a finger held on the left box
// and slid to the right one.
async function winTouchLevel(g, name, chase = false) {
  await g.waitScreen('play', `${name}_touch_level`);
  // The boxes show from the level's second frame, the crosshair from its first.
  let left, right;
  await waitUntil(5, 'the two boxes were not found', async () => {
    left = await litCentre(g, 0, 140);
    right = await litCentre(g, 180, 320);
    return left && right;
  });
  const near = (target) => async () => {
    const v = await g.look();
    return v.crosshair && Math.hypot(v.crosshair[0] - target[0], v.crosshair[1] - target[1]) <= 3;
  };
  let fireTouch;
  if (chase) {
    check('no stick nor fire button with the chasing crosshair',
      !(await centreOf(g, '#stick')).shown && !(await centreOf(g, '#fire')).shown);
    const l = await pictureToPage(g, left[0], left[1]);
    fireTouch = await g.page.touchscreen.touchStart(l.x, l.y);
    await waitUntil(15, 'the crosshair did not come to the finger on the left box', near(left));
    await g.waitScreen('marker', `${name}_left_locked`, 5);
    const r = await pictureToPage(g, right[0], right[1]);
    await fireTouch.move(r.x, r.y);
    await waitUntil(15, 'the crosshair did not follow the finger to the right box', near(right));
    pass('the crosshair followed the finger from box to box');
  } else {
    const fire = await centreOf(g, '#fire');
    fireTouch = await g.page.touchscreen.touchStart(fire.x, fire.y);
    await stickTo(g, left, `the left box (${left.map(Math.round)})`);
    await g.waitScreen('marker', `${name}_left_locked`, 5);
    await stickTo(g, right, `the right box (${right.map(Math.round)})`);
  }
  await waitUntil(5, 'the right box was not locked', async () => (await g.look([[80, 240, 240, 0]])).markerRegions[0] > 20);
  await g.page.screenshot({ path: path.join(artifacts, `phone_${name}_play.png`) });
  await fireTouch.end();
  await waitUntil(5, 'the volley did not go', async () => (await g.look()).marker <= 20);
  pass('let go of fire: the volley went');
}

// Touch is only another way to give the console's inputs: the run kept by
// the page verifies on the desktop build with its own digests.
async function verifyOnDesktop(g, name) {
  const text = await keptReplay(g.page, '/persistent/volley/replays/level_touch.last.replay');
  check(`${name}: the level won by touch was kept as a replay`, text.startsWith('volley replay 1\n'));
  const v = desktopVerifies(artifacts, path.join(artifacts, `touch_run_${name}`),
    ['tests/e2e/fixtures/data', 'tests/web/fixtures'], text);
  check(`${name}: the desktop verifies the run won by touch: ${v.line}`, v.ok && /score 4\b/.test(v.line));
}

async function playByTouch(browser, server, landscape) {
  const name = landscape ? 'landscape' : 'portrait';
  console.log(`# a phone in ${name}, touch alone: menus, a level won, pause and resume, quit`);
  const g = await openGame(browser, server.url,
    { device: phone(landscape), files: fixtureFiles(), cwd: '/fixture', args: ['-m', './'] }, artifacts);
  // The wheel's band: the line of hints below it follows the input in use.
  g.regions = [[320, 180, 0, 40]];
  const menu = await g.waitScreen('menu', `${name}_main_menu`, 30);
  await fitsScreen(g, name);
  await g.page.screenshot({ path: path.join(artifacts, `phone_${name}_menu.png`) });

  // A swipe up brings the item below to the front, a tap above the middle
  // brings the one above; a tap on the middle chooses.
  await swipe(g, -60);
  const turned = await g.waitScreen('menu', `${name}_main_menu_swiped`);
  check('a swipe up turned the wheel', turned.regionSums[0] !== menu.regionSums[0]);
  await tapPicture(g, 160, 60);
  const back = await g.waitScreen('menu', `${name}_main_menu_back`);
  check('a tap above the middle turned it back', back.regionSums[0] === menu.regionSums[0]);
  await tapPicture(g, 160, 120);
  await g.waitLine('0: select campaign');
  await waitUntil(5, 'the screen is not kept awake', () => g.page.evaluate(() => window.Module.wakeLocked === true));
  pass('the screen is kept awake (a screen wake lock is held)');
  // Campaigns alpha, duo, touch: the next is drawn above the middle, and
  // two taps there bring touch.
  await g.waitScreen('menu', `${name}_campaign_menu`);
  await tapPicture(g, 160, 60);
  await g.waitScreen('menu', `${name}_campaign_menu_duo`);
  await tapPicture(g, 160, 60);
  await g.waitScreen('menu', `${name}_campaign_menu_touch`);
  await tapPicture(g, 160, 120);
  await g.waitLine('Selected campaign: ./campaign_touch');
  await g.waitLine('Level 0: ./level_touch');

  await winTouchLevel(g, name);
  await g.waitLine('Score 4 / 4', 30);
  await verifyOnDesktop(g, name);
  await g.waitScreen('menu', `${name}_next_menu`, 20);
  await tapPicture(g, 160, 120);
  await g.waitLine('0: next level');
  await g.waitLine('Level 1: ./level_long');
  await g.waitScreen('play', `${name}_long_level`);

  // Pause and resume by the pause button: PAUSED in amber over the middle.
  const paused = async () => (await g.look([], [[[255, 200, 40], [320, 46, 0, 100]]])).colours[0] > 50;
  await tapButton(g, '#pause');
  await waitUntil(5, 'the pause button did not pause the level', paused);
  await g.page.screenshot({ path: path.join(artifacts, `phone_${name}_paused.png`) });
  pass('the pause button paused the level');
  await tapButton(g, '#pause');
  await waitUntil(5, 'the pause button did not resume the level', async () => !(await paused()));
  await g.waitScreen('play', `${name}_resumed`);
  pass('the pause button resumed it');

  // Paused by touch, the line under PAUSED names the touch buttons: as wide
  // as that line is in the font (229 pixels; the keys' line is 218).
  await tapButton(g, '#pause');
  await waitUntil(5, 'the pause button did not pause the level again', paused);
  const hint = await hintWidth(g);
  check(`the pause line names the touch buttons (${hint} pixels wide, 229 wanted)`, Math.abs(hint - 229) <= 4);
  // Quit sits beside pause: in a level, paused or not, it asks once more.
  const asked = () => g.page.$eval('#quit-ask', (el) => !el.hidden && el.getBoundingClientRect().height > 0);
  await tapButton(g, '#quit');
  await waitUntil(5, 'a first quit on the paused level did not ask again', asked);
  const question = await g.page.$eval('#quit-ask', (el) => el.textContent);
  check(`the first quit asks: "${question}"`, question === 'tap quit again to leave');
  await g.page.screenshot({ path: path.join(artifacts, `phone_${name}_quit_ask.png`) });
  await sleep(300);
  check('and the level stays paused', await paused());
  await waitUntil(6, 'the question did not go after a few seconds', async () => !(await asked()));
  pass('unanswered, the question goes after a few seconds');
  await tapButton(g, '#pause');
  await waitUntil(5, 'the pause button did not resume the level', async () => !(await paused()));
  await tapButton(g, '#quit');
  await waitUntil(5, 'a first quit in play did not ask again', asked);
  await sleep(300);
  await g.waitScreen('play', `${name}_quit_asked`);
  pass('in play too the first quit only asks; the level plays on');
  // The second tap leaves the level, and the menus after it.
  await tapButton(g, '#quit');
  await g.waitScreen('menu', `${name}_after_quit`, 20);
  check('the question is gone with the level', !(await asked()));

  // Sound off and on: the setting is kept with the best scores.
  const muted = () => g.page.evaluate(() => {
    const file = '/persistent/volley/scores';
    const FS = window.Module.FS;
    return FS.analyzePath(file).exists ? FS.readFile(file, { encoding: 'utf8' }).split('\n').find((l) => l.startsWith('muted')) : '';
  });
  await tapButton(g, '#mute');
  await waitUntil(5, 'the sound button did not mute', async () => (await muted()) === 'muted 1');
  await tapButton(g, '#mute');
  await waitUntil(5, 'the sound button did not unmute', async () => (await muted()) === 'muted 0');
  pass('the sound button muted and unmuted (muted 1, then muted 0 in the scores file)');

  const fullscreen = () => g.page.evaluate(() => (document.fullscreenElement ? document.fullscreenElement.id : ''));
  await tapButton(g, '#fullscreen-touch');
  await waitUntil(5, 'the full button did not make the page fullscreen', async () => (await fullscreen()) === 'app');
  await tapButton(g, '#fullscreen-touch');
  await waitUntil(5, 'the full button again did not leave fullscreen', async () => (await fullscreen()) === '');
  pass('the full button: fullscreen and back');

  // The help says what touch does, not what the keys do.
  await tapButton(g, '#help-open');
  const help = await g.page.evaluate(() => [document.getElementById('help-touch').getBoundingClientRect().height,
    document.getElementById('help-keys').getBoundingClientRect().height, document.getElementById('help-touch').innerText]);
  check(`the help shows the touch controls (${help[0]} px high), not the keys`, help[0] > 0 && help[1] === 0 && /swipe/.test(help[2]));
  await g.page.screenshot({ path: path.join(artifacts, `phone_${name}_help.png`) });
  await tapButton(g, '#help-close');

  // Quit leaves the menu after the level for the main menu, where "quit",
  // below the middle item, ends the game.
  await tapButton(g, '#quit');
  await g.waitLine('-1: ');
  await g.waitScreen('menu', `${name}_main_menu_last`, 20);
  await tapPicture(g, 160, 190);
  await g.waitScreen('menu', `${name}_main_menu_quit`);
  await tapPicture(g, 160, 120);
  await g.waitLine('2: quit');
  const end = await g.waitExit();
  check(`the game ended with status 0 ("${end}")`, end === 'The game has ended.');
  await waitUntil(5, 'the wake lock was kept after the end', () => g.page.evaluate(() => window.Module.wakeLocked === false));
  pass('the game ended: the wake lock was let go');
  g.expectStory(['0: select campaign', 'Selected campaign: ./campaign_touch', 'Level 0: ./level_touch', 'Score 4 / 4',
    '0: next level', 'Level 1: ./level_long', 'Score 0 / 0', '-1: ', '2: quit']);
  g.checkNoProblems();

  // A key hides the touch controls; a touch brings them back.
  await g.page.keyboard.press('Shift');
  check('a key hid the touch controls', !(await centreOf(g, '#stick')).shown && !(await centreOf(g, '#pause')).shown);
  await g.page.touchscreen.tap(10, 10);
  check('a touch showed them again', (await centreOf(g, '#stick')).shown);
  return g;
}

// The installable web app: Chromium finds nothing missing for installing it,
// the service worker controls the page once it has loaded, keeps exactly
// one cache, named after the build's content; with the browser offline the
// page reloads from there and a level is won by touch again, here with the
// page's other touch design, the crosshair chasing the finger.
async function offline(browser, server) {
  console.log('# installable, and offline after the first visit');
  const g = await openGame(browser, server.url,
    { device: phone(true), files: fixtureFiles(), cwd: '/fixture', args: ['-l', 'level_touch'], query: '?touch=chase' },
    artifacts);
  await g.waitScreen('play', 'offline_first');
  const cdp = await g.page.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  check(`no installability errors (${JSON.stringify(installabilityErrors)})`, installabilityErrors.length === 0);
  const manifest = await cdp.send('Page.getAppManifest');
  check(`the manifest parsed without errors (${JSON.stringify(manifest.errors)})`, manifest.errors.length === 0);
  await waitUntil(20, 'no service worker controls the page', () => g.page.evaluate(() => !!navigator.serviceWorker.controller));
  pass('a service worker controls the page after its first load');
  const version = fs.readFileSync(path.join(buildDir, 'sw.js'), 'utf8').match(/volley-([0-9a-f]{16})/);
  if (!version) fail('no version in sw.js');
  const caches = await g.page.evaluate(() => caches.keys());
  check(`one cache, named after the build (${caches})`, JSON.stringify(caches) === JSON.stringify([version[0]]));

  const asked = server.served.length;
  await g.page.setOfflineMode(true);
  g.consumed = 0;
  g.lines.length = 0;
  await g.page.reload();
  await winTouchLevel(g, 'offline', true);
  const end = await g.waitExit(30);
  check(`offline, the page reloaded and the level was played to its end ("${end}")`, end === 'The game has ended.');
  // The browser may look for a newer worker (sw.js) itself; the page's files must not be asked for.
  const fetched = server.served.slice(asked).filter((r) => r.path !== '/sw.js').map((r) => r.path);
  check(`none of the page's files was asked of the server while offline (${fetched})`, fetched.length === 0);
  const scores = await g.page.evaluate(() => window.Module.FS.readFile('/persistent/volley/scores', { encoding: 'utf8' }));
  check('the level was won offline (its best score 4 kept)', scores.split('\n').includes('level level_touch 4 1'));
  await g.page.setOfflineMode(false);
  await g.close();
}

// Tablets either way round: the page fits, the controls have their room, and
// the stick and fire are there.
async function tablets(browser, server) {
  console.log('# tablets: the page fits either way round');
  for (const name of ['iPad', 'iPad landscape', 'Galaxy Tab S4', 'Galaxy Tab S4 landscape']) {
    const g = await openGame(browser, server.url, { device: KnownDevices[name] }, artifacts);
    await g.waitScreen('menu', `tablet_${name.replace(/ /g, '_')}`, 30);
    await fitsScreen(g, name, false);
    check(`${name}: the stick and fire are shown`, (await centreOf(g, '#stick')).shown && (await centreOf(g, '#fire')).shown);
    await g.close();
  }
}

// A new build served at the same address: the browser finds the new worker,
// which fills a cache of its own name and removes the old build's cache.
async function update(browser) {
  console.log('# a new build served: a new worker and cache, the old cache removed');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'volley-web-'));
  fs.cpSync(buildDir, dir, { recursive: true });
  const server2 = await serve(dir);
  try {
    const g = await openGame(browser, server2.url, { device: phone(true) }, artifacts);
    await g.waitScreen('menu', 'update_first', 30);
    await waitUntil(20, 'no service worker controls the page', () => g.page.evaluate(() => !!navigator.serviceWorker.controller));
    const keys = () => g.page.evaluate(() => caches.keys());
    const before = await keys();
    // The next build: the page changed by a byte, its worker written again as make web does.
    fs.appendFileSync(path.join(dir, 'index.html'), '\n');
    execFileSync('cmake', [`-DSRC=${path.join(REPO, 'web/sw.js')}`, `-DDIR=${dir}`, '-P', path.join(REPO, 'web/make_sw.cmake')]);
    const name = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').match(/volley-[0-9a-f]{16}/)[0];
    if (before.length !== 1 || before[0] === name) fail(`the caches before the new build: ${before}, the new one ${name}`);
    await g.page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await waitUntil(20, 'the new worker did not replace the old cache', async () => JSON.stringify(await keys()) === JSON.stringify([name]));
    pass(`the new build's worker made its cache ${name} and removed ${before[0]}`);
    g.checkNoProblems();
    await g.close();
  } finally {
    server2.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

await runBrowser(buildDir, async (browser, server) => {
  for (const landscape of [false, true]) {
    const g = await playByTouch(browser, server, landscape);
    await g.close();
  }
  await tablets(browser, server);
  await offline(browser, server);
  await update(browser);
  console.log(`PASS: ${checkCount()} checks (pictures in ${artifacts})`);
});
