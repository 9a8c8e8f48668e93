// SPDX-License-Identifier: MIT
// The game's own screens on a phone, by touch alone: the page's help,
// options and records buttons open them over the main menu, the quit button
// leaves each, and the menu is given back as it was; the options change a
// setting by the stick and keep it; an idle main menu plays its demo, which
// a touch of the fire button stops.
//
//   node tests/web/test_screens.mjs BUILD-WEB-DIR ARTIFACTS-DIR
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { KnownDevices } from 'puppeteer-core';
import { check, checkCount, fail, openGame, pass, runBrowser, sleep, testArgs, waitUntil } from './lib.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { buildDir, artifacts } = testArgs('test_screens.mjs', { fresh: true });
const PHONE = KnownDevices['Pixel 5'];
const LANDSCAPE = { userAgent: PHONE.userAgent, viewport: { ...PHONE.viewport, width: 844, height: 390, isLandscape: true } };

// The desktop tests' data with the shipped font, and par runs of two of its
// levels (recorded on the desktop by the end-to-end test of the demo, kept
// under tests/web/demo_par).
function fixtureFiles() {
  const files = {};
  for (const c of 'abcdefghijklmnopqrstuvwxyz0123456789') files[`fixture/${c}`] = fs.readFileSync(path.join(REPO, 'data', c));
  const dir = path.join(REPO, 'tests/e2e/fixtures/data');
  for (const f of fs.readdirSync(dir)) files[`fixture/${f}`] = fs.readFileSync(path.join(dir, f));
  const par = path.join(REPO, 'tests/web/demo_par');
  for (const f of fs.readdirSync(par)) files[`fixture/par/${f}`] = fs.readFileSync(path.join(par, f));
  return files;
}

async function centreOf(g, selector) {
  return g.page.$eval(selector, (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, h: r.height, shown: r.width > 0 && r.height > 0 };
  });
}
async function tapButton(g, selector) {
  const c = await centreOf(g, selector);
  if (!c.shown) fail(`${selector} is not shown`);
  await g.page.touchscreen.tap(c.x, c.y);
}
// The stick pushed to one side (dx -1 or 1) and let go.
async function nudgeStick(g, dx) {
  const s = await centreOf(g, '#stick');
  const t = await g.page.touchscreen.touchStart(s.x + dx * s.w * 0.4, s.y);
  await sleep(100);
  await t.end();
}
const scores = (g) => g.page.evaluate(() => {
  const file = '/persistent/volley/scores';
  const FS = window.Module.FS;
  return FS.analyzePath(file).exists ? FS.readFile(file, { encoding: 'utf8' }) : '';
});

// A screen of the front end: no crosshair, and lit rows down the body.
const BODY = [296, 150, 12, 40];
async function waitFrontScreen(g, name, menu) {
  return g.waitScreen('menu', name, 10, (seen) => seen.regionSums[0] !== menu.regionSums[0] && seen.regions[1] > 300);
}

async function screens(browser, server) {
  const g = await openGame(browser, server.url,
    { device: LANDSCAPE, files: fixtureFiles(), cwd: '/fixture', args: ['-m', './'] }, artifacts);
  // The wheel's band (the hints below it follow the input in use) and the body of a screen.
  g.regions = [[320, 180, 0, 40], BODY, [320, 16, 0, 222]];
  const menu = await g.waitScreen('menu', 'main_menu', 30);
  await g.page.screenshot({ path: path.join(artifacts, 'phone_main_menu.png') });

  for (const [button, name] of [['#help-screen', 'help'], ['#options-screen', 'options'], ['#records-screen', 'records']]) {
    await tapButton(g, button);
    await waitFrontScreen(g, name, menu);
    pass(`the ${name} button shows the ${name} screen`);
    await g.page.screenshot({ path: path.join(artifacts, `phone_${name}.png`) });
    if (name === 'options') {
      // The effects volume, the first row: the stick to the left lowers it.
      await nudgeStick(g, -1);
      await waitUntil(5, 'the stick did not lower the volume', async () => /^volume 9$/m.test(await scores(g)));
      pass('the stick to the left lowered the effects volume, kept at once (volume 9)');
    }
    await tapButton(g, '#quit');
    const back = await g.waitScreen('menu', `${name}_back`, 10);
    check(`the quit button leaves the ${name} screen: the main menu is back as it was`,
      back.regionSums[0] === menu.regionSums[0]);
    // On a phone the hints were touch's from the start: the touches changed nothing there.
    check('the hints below the wheel are as before', back.regionSums[2] === menu.regionSums[2]);
  }

  // Thirty idle seconds: the demo; the fire button stops it.
  const idle = Date.now();
  await g.waitScreen('play', 'demo', 60);
  check(`the demo started after 30 idle seconds (${Date.now() - idle} ms)`, Date.now() - idle >= 25000);
  await g.page.screenshot({ path: path.join(artifacts, 'phone_demo.png') });
  const fire = await centreOf(g, '#fire');
  await g.page.touchscreen.tap(fire.x, fire.y);
  const after = await g.waitScreen('menu', 'after_demo', 10);
  check('a touch of fire stopped the demo: the main menu is back as it was', after.regionSums[0] === menu.regionSums[0]);
  await sleep(1000);
  g.expectStory([]);
  check('nothing of the demo was kept', !/level_/.test(await scores(g)));
  g.checkNoProblems();
  console.log(`PASS: ${checkCount()} checks (pictures in ${artifacts})`);
}

runBrowser(buildDir, screens);
