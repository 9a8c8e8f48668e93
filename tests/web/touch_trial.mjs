// SPDX-License-Identifier: MIT
// The two touch designs side by side on an emulated phone in landscape: the
// crosshair taken to the left box of the touch test's level and then to the
// right one, with fire held, once by the on-screen stick and fire button
// (?touch=stick, a scripted thumb that re-aims at each look at the picture:
// pushed to the rim while far, less near) and once by the crosshair chasing
// the finger (?touch=chase, a finger put on the left box and slid to the
// right one). Prints, for each run, when each box was reached, the touch
// actions it took, and how far the crosshair went past the boxes.
//
//   node tests/web/touch_trial.mjs BUILD-WEB-DIR [RUNS]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { KnownDevices } from 'puppeteer-core';
import { launch, openGame, serve, sleep, thumbOnStick } from './lib.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = process.argv[2] || path.join(REPO, 'build-web');
const runs = Number(process.argv[3] || 2);
const files = {
  'fixture/level_touch': fs.readFileSync(path.join(REPO, 'tests/web/fixtures/level_touch')),
  'fixture/box': fs.readFileSync(path.join(REPO, 'tests/e2e/fixtures/data/box')),
};
const PIXEL = KnownDevices['Pixel 5'];
const device = { userAgent: PIXEL.userAgent, viewport: { ...PIXEL.viewport, width: 844, height: 390, isLandscape: true } };
const TARGETS = [[95, 119], [224, 119]];  // the boxes' middles in the picture

const server = await serve(buildDir);
const chromium = await launch();
try {
  for (let run = 0; run < runs; ++run) {
    for (const design of ['chase', 'stick']) {
      const g = await openGame(chromium.browser, server.url,
        { device, files, cwd: '/fixture', args: ['-l', 'level_touch'], query: `?touch=${design}` });
      await g.waitScreen('play', 'trial');
      const rect = async (sel) => g.page.$eval(sel, (el) => {
        const b = el.getBoundingClientRect();
        return { x: b.left, y: b.top, w: b.width, h: b.height };
      });
      const canvas = await rect('#canvas');
      const onPage = ([x, y]) => [canvas.x + (x * canvas.w) / 320, canvas.y + (y * canvas.h) / 240];
      const xs = [];
      const reached = [];
      let actions = 0;
      const t0 = Date.now();
      // The crosshair's distance to the target, noting where it was.
      const distance = async (target) => {
        const v = await g.look();
        if (!v.crosshair) return Infinity;
        xs.push(v.crosshair[0]);
        return Math.hypot(target[0] - v.crosshair[0], target[1] - v.crosshair[1]);
      };
      if (design === 'chase') {
        let finger = null;
        for (const target of TARGETS) {
          if (!finger) finger = await g.page.touchscreen.touchStart(...onPage(target));
          else await finger.move(...onPage(target));
          actions += 1;
          while ((await distance(target)) > 3) await sleep(20);
          reached.push(Date.now() - t0);
        }
        await finger.end();
      } else {
        const f = await rect('#fire');
        const s = await rect('#stick');
        const fire = await g.page.touchscreen.touchStart(f.x + f.w / 2, f.y + f.h / 2);
        actions += 1;
        for (const target of TARGETS) {
          let thumb = null;
          for (;;) {
            const d = await distance(target);
            if (d <= 3) break;
            const p = thumbOnStick({ x: s.x + s.w / 2, y: s.y + s.h / 2, w: s.w }, (await g.look()).crosshair, target);
            if (!thumb) thumb = await g.page.touchscreen.touchStart(...p);
            else await thumb.move(...p);
            actions += 1;
          }
          await thumb.end();
          reached.push(Date.now() - t0);
        }
        await fire.end();
      }
      const past = Math.max(TARGETS[0][0] - Math.min(...xs), Math.max(...xs) - TARGETS[1][0], 0);
      console.log(`${design}: boxes reached at ${reached.join(' and ')} ms, ${actions} touch actions, ` +
        `at most ${past.toFixed(0)} pixels past a box`);
      await g.close();
    }
  }
} finally {
  await chromium.close();
  server.close();
}
