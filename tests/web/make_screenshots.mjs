// SPDX-License-Identifier: MIT
// Makes the README's pictures of the web version in docs/: the page in
// headless Chromium, as a player sees it in an 960 x 640 window.
//   docs/web_main_menu.png  the page on the main menu
//   docs/web_play.png       the page with a level in play and targets locked
//
//   node tests/web/make_screenshots.mjs BUILD-WEB-DIR   (after make web)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Failure, check, launch, openGame, pass, serve, waitUntil } from './lib.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const DOCS = path.join(REPO, 'docs');
const buildDir = process.argv[2] || path.join(REPO, 'build-web');
const VIEW = { width: 960, height: 640 };

const server = await serve(buildDir);
const chromium = await launch();
let status = 0;
try {
  const menu = await openGame(chromium.browser, server.url, {});
  await menu.page.setViewport(VIEW);
  await menu.waitScreen('menu', 'main_menu', 30);
  await menu.page.screenshot({ path: path.join(DOCS, 'web_main_menu.png') });
  pass('docs/web_main_menu.png');
  await menu.close();

  // The shapes of the desktop's picture of a level in play, in a row across
  // the crosshair's path: hold fire and sweep left, then right; the picture
  // is taken with the locks held.
  const showcase = fs.readFileSync(path.join(REPO, 'tests/e2e/fixtures/showcase/level_showcase'));
  const play = await openGame(chromium.browser, server.url, {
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
} catch (e) {
  console.log(e instanceof Failure ? `FAIL: ${e.message}` : `FAIL: ${e.stack}`);
  status = 1;
} finally {
  await chromium.close();
  server.close();
}
process.exit(status);
