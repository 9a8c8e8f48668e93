// SPDX-License-Identifier: MIT
// Makes the README's pictures of the web version in docs/: the page in
// headless Chromium, as a player sees it in an 960 x 640 window.
//   docs/web_main_menu.png  the page on the main menu
//   docs/web_play.png       the page with a level in play and targets locked
//   docs/web_phone_portrait.png, docs/web_phone_landscape.png
//                           the same level on a phone (390 x 844 and 844 x 390,
//                           touch), its targets locked by the touch controls
//
//   node tests/web/make_screenshots.mjs BUILD-WEB-DIR   (after make web)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { KnownDevices } from 'puppeteer-core';
import { check, openGame, pass, runBrowser, waitUntil } from './lib.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const DOCS = path.join(REPO, 'docs');
const buildDir = process.argv[2] || path.join(REPO, 'build-web');
const VIEW = { width: 960, height: 640 };

await runBrowser(buildDir, async (browser, server) => {
  const menu = await openGame(browser, server.url, {});
  await menu.page.setViewport(VIEW);
  await menu.waitScreen('menu', 'main_menu', 30);
  await menu.page.screenshot({ path: path.join(DOCS, 'web_main_menu.png') });
  pass('docs/web_main_menu.png');
  await menu.close();

  // The shapes of the desktop's picture of a level in play, in a row across
  // the crosshair's path: hold fire and sweep left, then right; the picture
  // is taken with the locks held.
  const showcase = fs.readFileSync(path.join(REPO, 'tests/e2e/fixtures/showcase/level_showcase'));
  const play = await openGame(browser, server.url, {
    files: { 'showcase/level_showcase': showcase },
    args: ['-l', 'showcase/level_showcase'],
  });
  await play.page.setViewport(VIEW);
  await play.waitScreen('play', 'play_start', 30);
  const sweep = async (key, past) => {
    await play.hold(key);
    await waitUntil(20, `the crosshair did not get past ${key}`, async () => {
      const v = await play.look();
      return v.crosshair && past(v.crosshair[0]);
    });
    await play.release(key);
  };
  await play.hold('a');
  await sweep('ArrowLeft', (x) => x <= 60);
  await sweep('ArrowRight', (x) => x >= 215);
  const v = await play.look();
  check(`targets are locked in the picture (${v.marker} marker pixels)`, v.marker > 100);
  await play.page.screenshot({ path: path.join(DOCS, 'web_play.png') });
  pass('docs/web_play.png');
  await play.release('a');
  await play.close();

  // On a phone, at one CSS pixel a pixel: fire held on its button while the
  // stick sweeps the crosshair left, then right.
  for (const landscape of [false, true]) {
    const viewport = { width: landscape ? 844 : 390, height: landscape ? 390 : 844, deviceScaleFactor: 1,
      isMobile: true, hasTouch: true, isLandscape: landscape };
    const g = await openGame(browser, server.url, {
      device: { userAgent: KnownDevices['Pixel 5'].userAgent, viewport },
      files: { 'showcase/level_showcase': showcase },
      args: ['-l', 'showcase/level_showcase'],
    });
    await g.waitScreen('play', 'phone_play_start', 30);
    const box = (sel) => g.page.$eval(sel, (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, r: r.width / 2 };
    });
    const fire = await box('#fire');
    const stick = await box('#stick');
    const fireTouch = await g.page.touchscreen.touchStart(fire.x, fire.y);
    const stickTouch = await g.page.touchscreen.touchStart(stick.x - stick.r * 0.95, stick.y);
    await waitUntil(20, 'the crosshair did not get to the left', async () => {
      const v = await g.look();
      return v.crosshair && v.crosshair[0] <= 60;
    });
    await stickTouch.move(stick.x + stick.r * 0.95, stick.y);
    await waitUntil(20, 'the crosshair did not get to the right', async () => {
      const v = await g.look();
      return v.crosshair && v.crosshair[0] >= 215;
    });
    await stickTouch.end();
    const v = await g.look();
    check(`targets are locked in the phone's picture (${v.marker} marker pixels)`, v.marker > 100);
    const file = `web_phone_${landscape ? 'landscape' : 'portrait'}.png`;
    await g.page.screenshot({ path: path.join(DOCS, file) });
    pass(`docs/${file}`);
    await fireTouch.end();
    await g.close();
  }
});
