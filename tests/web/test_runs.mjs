// SPDX-License-Identifier: MIT
// Runs shared in the browser: a kept run downloaded as its file and shared
// as a link that carries it, the link watched in another browser profile
// and checked against that page's data; runs opened from the device by the
// file picker and by a drop; links the page cannot watch (a level it does
// not have, another version of a level, a damaged link); the same on an
// emulated phone by touch.
//
//   node tests/web/test_runs.mjs BUILD-WEB-DIR ARTIFACTS-DIR
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { KnownDevices } from 'puppeteer-core';
import { check, checkCount, openGame, pass, runBrowser, sleep, testArgs, waitUntil } from './lib.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { buildDir, artifacts } = testArgs('test_runs.mjs', { fresh: true, sub: 'runs' });

// The shortest par run: level 1's, 2,100 frames, 35 s to watch.
const RUN_NAME = 'level_1_scouts.replay';
const RUN = fs.readFileSync(path.join(REPO, 'data/par', RUN_NAME));
const field = (text, name) => text.match(new RegExp(`^${name} (.*)$`, 'm'))[1];
const SCORE_LINE = `Score ${field(RUN.toString(), 'score')} / ${field(RUN.toString(), 'required')}`;
const KEPT = '/persistent/volley/replays/level_1_scouts.best.replay';
const NO_SOUND_YET = [/The AudioContext was not allowed to start/];

const packed = (bytes) => zlib.deflateRawSync(bytes, { level: 9 }).toString('base64url');

// A run kept in the player's storage, as playing the level keeps one; the
// page opened again lists it.
async function keepRun(g) {
  await g.page.evaluate((file, text) => new Promise((resolve, reject) => {
    const FS = window.Module.FS;
    FS.mkdirTree(file.slice(0, file.lastIndexOf('/')));
    FS.writeFile(file, text);
    FS.syncfs(false, (e) => (e ? reject(e) : resolve()));
  }), KEPT, RUN.toString());
  await g.page.reload();
  await waitUntil(30, 'the kept run is not listed', () => g.page.evaluate(() => document.querySelectorAll('#run-list li').length === 1));
}

// The page goes to a run's link and starts again there (a look meanwhile
// may meet the page between the two).
async function startedOnLink(g, name) {
  await waitUntil(20, `${name}: the page did not start again on the run's link`, () => g.page.url().includes('#run=') &&
    g.page.evaluate(() => window.Module.arguments[0] === '-p' && !!window.Module.FS).catch(() => false));
}

async function endOf(g) {
  await g.waitExit(120);
  return g.page.evaluate(() => ({
    text: document.getElementById('status-text').textContent,
    why: document.getElementById('status-why').textContent,
  }));
}

async function downloadAndShare(browser, server) {
  console.log('# a kept run downloaded as its file and shared as a link, watched in another profile');
  const g = await openGame(browser, server.url, {}, artifacts);
  await g.waitScreen('menu', 'runs_menu', 30);
  await keepRun(g);
  await g.waitScreen('menu', 'runs_menu_listed', 30);

  const downloads = path.join(artifacts, 'downloads');
  fs.mkdirSync(downloads, { recursive: true });
  const cdp = await g.page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await g.page.click('#runs summary');
  await g.page.click('#run-list li button.run-download');
  const saved = path.join(downloads, 'level_1_scouts.best.replay');
  await waitUntil(20, 'the run was not downloaded', () => fs.existsSync(saved) && fs.statSync(saved).size === RUN.length);
  check('download: the kept run saved as level_1_scouts.best.replay, byte for byte the file kept',
    fs.readFileSync(saved).equals(RUN));

  await g.page.click('#run-list li button.run-share');
  const link = await waitUntil(10, 'no link shown', () => g.page.$eval('#share-link', (el) => el.value));
  await g.page.screenshot({ path: path.join(artifacts, 'runs_shared.png'), fullPage: true });
  const carried = link.slice(link.indexOf('#run=') + 5);
  check(`share: a link to the page (${link.slice(0, link.indexOf('#') + 5)}...) carrying the run in ${carried.length} ` +
    `characters (the file is ${RUN.length} bytes)`, link.startsWith(`${server.url}#run=`) && carried.length < RUN.length &&
    zlib.inflateRawSync(Buffer.from(carried, 'base64url')).equals(RUN));
  g.checkNoProblems([], NO_SOUND_YET);
  await g.close();

  // Someone else: a profile with nothing kept. The link alone is the run.
  const other = await browser.createBrowserContext();
  try {
    const w = await openGame(other, link, {}, artifacts);
    await w.waitScreen('play', 'runs_link_watched', 30);
    const end = await endOf(w);
    await w.page.screenshot({ path: path.join(artifacts, 'runs_link_end.png') });
    w.expectStory([SCORE_LINE]);
    check(`the link watched in another profile to the end, verified: "${end.text}" "${end.why}"`,
      end.text === 'The game has ended.' && end.why === SCORE_LINE);
    w.checkNoProblems([], NO_SOUND_YET);
    await w.close();
  } finally {
    await other.close();
  }
}

// Links the page cannot watch: each says why, on the page.
async function badLinks(browser, server) {
  console.log('# links the page cannot watch say why');
  const text = RUN.toString();
  const cases = [
    ['a level this page does not have', packed(Buffer.from(text.replace(/^level .*$/m, 'level level_9_nowhere')
      .replace(/^path .*$/m, 'path data/level_9_nowhere'))), 'The game ended with status 2.',
    ['This run is of the level level_9_nowhere, which this page does not have.', 'its level level_9_nowhere is not found']],
    ['another version of the level', packed(Buffer.from(text.replace(/^level-file [0-9a-f]{16}/m, 'level-file 0123456789abcdef'))),
      'The game ended with status 1.', ['another level: data/level_1_scouts is not the level file the run played']],
    ['a damaged link', 'AAAAnotarun', 'The game ended with status 2.', ['the run in this link cannot be read']],
  ];
  for (const [name, fragment, status, reasons] of cases) {
    const g = await openGame(browser, `${server.url}#run=${fragment}`, {}, artifacts);
    const end = await endOf(g);
    await sleep(500);
    await g.page.screenshot({ path: path.join(artifacts, `runs_bad_${name.replace(/ /g, '_')}.png`) });
    check(`${name}: "${end.text}" "${end.why}"`, end.text === status && reasons.every((r) => end.why.includes(r)));
    g.expectStory([]);
    await g.close();
  }
}

// A run file from the device: the file picker and a drop on the page each
// go to the run's link, and the page watches it.
async function openFromDevice(browser, server) {
  console.log('# a run file opened from the device: the picker, a drop');
  const file = path.join(artifacts, RUN_NAME);
  fs.writeFileSync(file, RUN);
  const ways = [
    ['the file picker', async (g) => {
      const [chooser] = await Promise.all([g.page.waitForFileChooser(), g.page.click('#open-run')]);
      await chooser.accept([file]);
    }],
    ['a drop on the picture', (g) => g.page.evaluate((t, n) => {
      const dt = new DataTransfer();
      dt.items.add(new File([t], n));
      const stage = document.getElementById('stage');
      stage.dispatchEvent(new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true }));
      stage.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, RUN.toString(), RUN_NAME)],
  ];
  for (const [name, open] of ways) {
    const g = await openGame(browser, server.url, {}, artifacts);
    await g.waitScreen('menu', `runs_open_${name.replace(/ /g, '_')}_menu`, 30);
    await open(g);
    await startedOnLink(g, name);
    await g.waitScreen('play', `runs_open_${name.replace(/ /g, '_')}`, 30);
    const opened = await g.page.evaluate(() => [window.Module.arguments.join(' '),
      Array.from(window.Module.FS.readFile('/shared/run.replay'))]);
    check(`${name}: the run is watched (${opened[0]}), the file as it was on the device`,
      opened[0] === '-p /shared/run.replay' && Buffer.from(opened[1]).equals(RUN));
    g.checkNoProblems([], NO_SOUND_YET);
    await g.close();
  }
}

// On a phone: the help's "?" shows the runs; a par run shared and a run
// file opened by touch.
async function phone(browser, server) {
  console.log('# on a phone, by touch: a par run shared, a run file opened');
  const device = KnownDevices['Pixel 5'];
  const g = await openGame(browser, server.url, { device }, artifacts);
  await g.waitScreen('menu', 'runs_phone_menu', 30);
  const tapOn = async (selector) => {
    const r = await g.page.$eval(selector, (el) => {
      el.scrollIntoView({ block: 'center' });
      const b = el.getBoundingClientRect();
      return { x: b.left + b.width / 2, y: b.top + b.height / 2, shown: b.width > 0 };
    });
    check(`${selector} is shown`, r.shown);
    await g.page.touchscreen.tap(r.x, r.y);
  };
  await tapOn('#help-open');
  await tapOn('#par-runs summary');
  await tapOn('#par-list li button.run-share');
  const link = await waitUntil(10, 'no link shown', () => g.page.$eval('#share-link', (el) => el.value));
  await g.page.screenshot({ path: path.join(artifacts, 'runs_phone_shared.png') });
  const carried = Buffer.from(link.slice(link.indexOf('#run=') + 5), 'base64url');
  check(`the first par run shared by touch (${link.length} characters)`,
    zlib.inflateRawSync(carried).equals(RUN) && link.startsWith(`${server.url}#run=`));
  const file = path.join(artifacts, RUN_NAME);
  fs.writeFileSync(file, RUN);
  const r = await g.page.$eval('#open-run', (el) => {
    const b = el.getBoundingClientRect();
    return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
  });
  const [chooser] = await Promise.all([g.page.waitForFileChooser(), g.page.touchscreen.tap(r.x, r.y)]);
  await chooser.accept([file]);
  await startedOnLink(g, 'the phone');
  await g.waitScreen('play', 'runs_phone_watching', 30);
  await g.page.screenshot({ path: path.join(artifacts, 'runs_phone_watching.png') });
  pass('a run file opened by touch is watched on the phone');
  g.checkNoProblems([], NO_SOUND_YET);
  await g.close();
}

await runBrowser(buildDir, async (browser, server) => {
  await downloadAndShare(browser, server);
  await badLinks(browser, server);
  await openFromDevice(browser, server);
  await phone(browser, server);
  console.log(`PASS: ${checkCount()} checks (pictures in ${artifacts})`);
});
