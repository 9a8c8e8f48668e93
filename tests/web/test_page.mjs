// SPDX-License-Identifier: MIT
// The web build in a real browser (Debian's Chromium, headless), driven as a
// player would: the page on the shipped data with the keyboard, the whole
// game flow through a short test campaign, and a pad.
//
//   node tests/web/test_page.mjs BUILD-WEB-DIR ARTIFACTS-DIR
//
// Pictures are read from the game's canvas (320 x 240) and kept in
// ARTIFACTS-DIR with a screenshot of the page.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { SLOW, check, checkCount, desktopVerifies, fail, keptReplay, openGame, pass, runBrowser, testArgs, waitUntil } from './lib.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { buildDir, artifacts } = testArgs('test_page.mjs', { fresh: true });

const MAX_DOWNLOAD = 1024 * 1024;  // gzip-compressed bytes of everything the page loads
const FIRST_FRAME_MS = 2000 * SLOW;  // E2E_SLOW stretches it, as every other limit, for a very slow machine

// The main menu's regions, as in the desktop end-to-end tests: the front item
// across the middle, the items turned away above and below it.
const FRONT = [100, 40, 60, 100];
const FRONT_RIGHT = [60, 40, 200, 100];
const ABOVE = [320, 40, 0, 50];
const BELOW = [320, 40, 0, 150];
// Where the result levels write their words: "sucess" above, "failure" below.
const UPPER = [320, 40, 0, 60];
const LOWER = [320, 40, 0, 140];

// When each opening of the page first showed a lit picture. The fastest of
// them is held to the limit: the openings run one after the other on the
// same machine, and a machine busy with other work slows some of them.
const firstPictures = [];
async function noteFirstPicture(g) {
  const ms = await g.page.evaluate(() => window.volleyTest.firstLitMs);
  if (ms === null) fail('no lit picture noted');
  firstPictures.push(Math.round(ms));
  pass(`first lit picture ${Math.round(ms)} ms after opening the page`);
}

// The test campaign of the desktop end-to-end tests (tests/e2e/fixtures/data)
// with the shipped font, in a directory of its own, and the shipped sounds
// where the game looks for them: in the prefix's sounds/ (-m ./) and in
// data/sounds/ of the working directory (-l).
function fixtureFiles(...more) {
  const files = {};
  for (const c of 'abcdefghijklmnopqrstuvwxyz0123456789')
    files[`fixture/${c}`] = fs.readFileSync(path.join(REPO, 'data', c));
  const sounds = path.join(REPO, 'data/sounds');
  if (fs.existsSync(sounds)) {
    for (const f of fs.readdirSync(sounds)) {
      files[`fixture/sounds/${f}`] = fs.readFileSync(path.join(sounds, f));
      files[`fixture/data/sounds/${f}`] = files[`fixture/sounds/${f}`];
    }
  }
  for (const sub of ['data', ...more]) {
    const dir = path.join(REPO, 'tests/e2e/fixtures', sub);
    for (const f of fs.readdirSync(dir)) files[`fixture/${f}`] = fs.readFileSync(path.join(dir, f));
  }
  return files;
}

async function shippedMenu(browser, server) {
  console.log('# the page on the shipped data: main menu, keys, quit');
  const g = await openGame(browser, server.url, {}, artifacts);
  g.regions = [FRONT, FRONT_RIGHT, ABOVE, BELOW];
  const menu = await g.waitScreen('menu', 'main_menu', 20);
  await noteFirstPicture(g);
  check(`main menu: the front item spans the middle row (${menu.regions[0]} and ${menu.regions[1]} lit pixels)`,
    menu.regions[0] > 100 && menu.regions[1] > 50);
  check(`main menu: items turned away above and below (${menu.regions[2]} and ${menu.regions[3]})`,
    menu.regions[2] > 20 && menu.regions[3] > 20);
  await g.page.screenshot({ path: path.join(artifacts, 'page_main_menu.png') });
  const soundState = () => g.page.evaluate(() => [Module.audioState(), Module.soundsStarted]);
  const [audioBefore] = await soundState();

  // Keys with Ctrl are the browser's: this one does not turn the wheel.
  await g.hold('Control');
  await g.key('ArrowDown');
  await g.release('Control');
  // A held key repeats in the browser; the game sees one press, as on the
  // desktop: the wheel turns one item, to "select level".
  await g.hold('ArrowDown');
  await g.hold('ArrowDown');
  await g.hold('ArrowDown');
  await g.release('ArrowDown');
  const turned = await g.waitScreen('menu', 'main_menu_turned', 20);
  check('Down turned the wheel: another item in front', turned.sum !== menu.sum);
  const [audioAfter, played] = await soundState();
  check(`sound starts with the first key (audio ${audioBefore}, then ${audioAfter}) and the turn played (${played} sounds)`,
    audioAfter === 'running' && played >= 1);
  // The menus' track, made by the game's synthesiser on SDL's audio device.
  const musicPeak = await waitUntil(10, 'the menu played no music', () =>
    g.page.evaluate(() => (Module.musicPeak || 0) > 2000 && Module.musicPeak));
  check(`the menu's music plays (its loudest sample ${musicPeak} of 32767)`, musicPeak > 2000 && musicPeak < 32767);
  await g.key('a');
  await g.waitLine('1: select level');
  await g.waitScreen('menu', 'level_menu', 20);
  await g.key('q');
  await g.waitScreen('menu', 'main_menu_again', 20);
  await g.key('ArrowUp', 'a');
  await g.waitLine('2: quit');
  const end = await g.waitExit();
  check(`the game ended with status 0 ("${end}")`, end === 'The game has ended.');
  g.expectStory(['1: select level', '2: quit']);
  g.checkNoProblems();
  await g.close();

  let total = 0;
  for (const s of server.served.filter((r) => r.status === 200)) total += s.gzip;
  const files = server.served.map((s) => `${s.path} ${s.status} ${s.bytes} (${s.gzip} gzip)`).join(', ');
  check(`everything the page loaded is ${total} bytes gzip-compressed (at most ${MAX_DOWNLOAD}): ${files}`,
    total <= MAX_DOWNLOAD);
}

async function testCampaign(browser, server) {
  console.log('# the whole flow through a short test campaign: a won level, a lost one, their result screens, the menus');
  const g = await openGame(browser, server.url, { files: fixtureFiles(), cwd: '/fixture', args: ['-m', './'] }, artifacts);
  const resultShown = (band, other) => (v) => v.green > 0 && v.regions[band] > 30 && v.regions[other] === 0;
  const lockAndFire = async (name) => {
    await g.waitScreen('play', name);
    await g.hold('a');
    await g.waitScreen('marker', `${name}_locked`, 10);
    await g.release('a');
    await waitUntil(10, 'lock marker still shown after letting go of a', async () => (await g.look()).marker <= 20);
    pass(`locked the box and fired (${name}_locked.png)`);
  };

  await g.waitScreen('menu', 'fixture_main_menu', 20);
  await noteFirstPicture(g);
  await g.key('a');
  await g.waitLine('0: select campaign');
  // Campaigns alpha and duo, in byte order: Down brings duo to the front.
  await g.waitScreen('menu', 'campaign_menu', 20);
  await g.key('ArrowDown');
  await g.waitScreen('menu', 'campaign_menu_duo', 20);
  await g.key('a');
  await g.waitLine('Selected campaign: ./campaign_duo');
  await g.waitLine('Level 0: ./level_easy');
  await lockAndFire('easy');
  await g.waitLine('Score 1 / 0');
  g.regions = [UPPER, LOWER];
  await g.waitScreen('play', 'result_won', 20, resultShown(0, 1));
  pass('won: the "sucess" level is shown (result_won.png)');
  await g.waitScreen('menu', 'next_menu', 20);
  await g.page.screenshot({ path: path.join(artifacts, 'page_next_menu.png') });
  await g.key('a');
  await g.waitLine('0: next level');
  await g.waitLine('Level 1: ./level_hard');
  await g.waitScreen('play', 'hard');
  await g.page.screenshot({ path: path.join(artifacts, 'page_play.png') });
  await g.waitLine('Score 0 / 999');
  await g.waitScreen('play', 'result_lost', 20, resultShown(1, 0));
  pass('lost: the "failure" level is shown (result_lost.png)');
  await g.waitScreen('menu', 'retry_menu', 20);
  await g.key('ArrowDown', 'a');
  await g.waitLine('1: quit');
  await g.waitScreen('menu', 'fixture_main_menu_again', 20);
  await g.key('ArrowUp', 'a');
  await g.waitLine('2: quit');
  const end = await g.waitExit();
  check(`the game ended with status 0 ("${end}")`, end === 'The game has ended.');
  g.expectStory([
    '0: select campaign',
    'Selected campaign: ./campaign_duo',
    'Level 0: ./level_easy',
    'Score 1 / 0',
    '0: next level',
    'Level 1: ./level_hard',
    'Score 0 / 999',
    '1: quit',
    '2: quit',
  ]);
  g.checkFpsRange(50, 70);
  g.checkNoProblems();
  await g.close();
}

async function pad(browser, server) {
  console.log('# a pad in the browser\'s standard layout: d-pad, stick, A, Back, the right trigger; the left one does nothing');
  const g = await openGame(browser, server.url, { pad: true }, artifacts);
  const menu = await g.waitScreen('menu', 'pad_main_menu', 20);
  await noteFirstPicture(g);
  const press = async (button) => {
    await g.page.evaluate((b) => window.volleyPad.button(b, true), button);
    await new Promise((r) => setTimeout(r, 100));
    await g.page.evaluate((b) => window.volleyPad.button(b, false), button);
  };
  // The left trigger, button 6 in the standard layout, does nothing. Its
  // press reveals the pad, which the game opens within a few frames.
  await press(6);
  await new Promise((r) => setTimeout(r, 300));
  await press(6);
  await press(13); // d-pad down
  const turned = await g.waitScreen('menu', 'pad_main_menu_turned', 20);
  check('the d-pad turned the wheel', turned.sum !== menu.sum);
  await press(0); // A
  await g.waitLine('1: select level');
  await g.waitScreen('menu', 'pad_level_menu', 20);
  await press(8); // Back leaves the menu
  await g.waitScreen('menu', 'pad_main_menu_again', 20);
  // The left stick up, from "select campaign" to "quit".
  await g.page.evaluate(() => window.volleyPad.axis(1, -1));
  await new Promise((r) => setTimeout(r, 100));
  await g.page.evaluate(() => window.volleyPad.axis(1, 0));
  await g.waitScreen('menu', 'pad_main_menu_quit', 20);
  await press(7); // the right trigger fires, and so selects
  await g.waitLine('2: quit');
  const end = await g.waitExit();
  check(`the game ended with status 0 ("${end}")`, end === 'The game has ended.');
  g.expectStory(['1: select level', '2: quit']);
  g.checkNoProblems([
    'volley: pad 0 "Browser standard gamepad" (GUID unknown): built-in mapping "Browser standard gamepad"',
  ]);
  await g.close();
}

async function hudPauseFullscreen(browser, server) {
  console.log('# the heads-up display and Space; pause by the Pause key, by p and when the page is out of sight; F11; the best score kept');
  const g = await openGame(browser, server.url, { files: fixtureFiles('hud'), cwd: '/fixture', args: ['-l', 'level_goal'] },
    artifacts);
  // The display's colours: plain text light blue, the reached goal amber.
  const PLAIN = [110, 170, 255];
  const GOAL = [255, 200, 40];
  const SCORE_AREA = [120, 18, 0, 2];
  const TIME_AREA = [50, 18, 270, 2];
  const CENTRE_BAND = [320, 46, 0, 100];
  const amber = async (region) => (await g.look([], [[GOAL, region]])).colours[0];
  const paused = async () => (await amber(CENTRE_BAND)) > 50;

  await g.waitScreen('play', 'hud_start');
  // The game's own effects and its pitched copies (8 lock tones, 6 volley
  // weights, 4 explosions), each a buffer Web Audio plays; a higher copy
  // is shorter.
  const buffers = await g.page.evaluate(() => Module.soundBuffers());
  const distinct = new Set(buffers.map(([length]) => length.toFixed(4))).size;
  const quietest = Math.min(...buffers.map(([, peak]) => peak));
  check(`every sound is ready to play: ${buffers.length} buffers, ${distinct} lengths, none silent (quietest peak ${quietest})`,
    buffers.length === 8 + 8 + 6 + 4 && distinct >= 16 && quietest > 0.05);
  const playedBefore = await g.page.evaluate(() => Module.soundsStarted);
  const start = await g.look([], [[PLAIN, SCORE_AREA], [GOAL, SCORE_AREA], [PLAIN, TIME_AREA]]);
  check(`the score and the required score are shown top left (${start.colours[0]} pixels), not yet amber`,
    start.colours[0] > 20 && start.colours[1] === 0);
  check(`the seconds left are shown top right (${start.colours[2]} pixels)`, start.colours[2] > 10);
  await g.hold('Space');
  await g.waitScreen('marker', 'hud_locked', 10);
  await g.release('Space');
  await waitUntil(10, 'the score did not reach the goal after the volley', async () => (await amber(SCORE_AREA)) > 10);
  pass('holding and letting go of Space fired: the score reached the goal and turned amber');
  const playedAfter = await g.page.evaluate(() => Module.soundsStarted);
  check(`the lock and the volley were heard (${playedAfter - playedBefore} sounds started)`, playedAfter - playedBefore >= 3);

  // The browser's Pause key, which Emscripten's SDL passes on without its symbol.
  await g.key('Pause');
  await waitUntil(5, 'the Pause key did not pause the level', paused);
  await g.savePicture('paused');
  await g.page.screenshot({ path: path.join(artifacts, 'page_paused.png') });
  pass('the Pause key paused the level: PAUSED over the picture (paused.png)');
  // The still is the game's surface read back, dimmed in memory and put back.
  const still = await g.look([], [[PLAIN, TIME_AREA], [PLAIN.map((c) => c >> 1), TIME_AREA]]);
  check(`the still is dimmed: the seconds left in half their colour (${still.colours[1]} pixels, ` +
    `${still.colours[0]} in full colour)`, still.colours[0] === 0 && still.colours[1] > 10);
  await g.key('p');
  await waitUntil(5, 'p did not resume the level', async () => !(await paused()));
  pass('p resumed it');

  // Another tab in front: the page is out of sight and the level pauses; it
  // stays paused when the page is back in front.
  const other = await browser.newPage();
  await other.bringToFront();
  await waitUntil(10, 'the level did not pause when its page went out of sight', paused);
  pass('another tab in front paused the level');
  await other.close();
  await g.page.bringToFront();
  await new Promise((r) => setTimeout(r, 1000));
  check('back in front, the level is still paused', await paused());
  await g.key('p');
  await waitUntil(5, 'p did not resume the level', async () => !(await paused()));

  const fullscreen = () => g.page.evaluate(() => (document.fullscreenElement ? document.fullscreenElement.id : ''));
  await g.key('F11');
  await waitUntil(5, 'F11 did not make the page fullscreen', async () => (await fullscreen()) === 'app');
  await new Promise((r) => setTimeout(r, 300));
  await g.page.screenshot({ path: path.join(artifacts, 'page_fullscreen.png') });
  pass('F11: the picture fills the screen (page_fullscreen.png)');
  await g.key('F11');
  await waitUntil(5, 'F11 again did not leave fullscreen', async () => (await fullscreen()) === '');
  pass('F11 again: back in the page');

  await g.key('Escape');
  const end = await g.waitExit();
  check(`Escape ended the level, status 0 ("${end}")`, end === 'The game has ended.');
  g.expectStory([]);
  g.checkNoProblems();

  // The best score, saved at the level's end, is kept by the browser: it is
  // in the player's data directory when the page is opened again.
  await waitUntil(10, 'the best scores were not written back to the browser\'s storage',
    () => g.page.evaluate(() => window.Module.dataHomeWrites >= 1));
  await g.page.reload();
  await g.waitScreen('play', 'hud_again', 20);
  const scores = await g.page.evaluate(() => {
    const FS = window.Module.FS;
    const file = '/persistent/volley/scores';
    return FS.analyzePath(file).exists ? FS.readFile(file, { encoding: 'utf8' }) : '';
  });
  check(`opened again, the page has the level's best score and win (${JSON.stringify(scores)})`,
    scores.split('\n').includes('level level_goal 1 1'));
  await g.close();
}

// Replays both ways: the corners' corpus recorded on the desktop verifies in
// the browser with the same digests (the par runs: test_par.mjs), and a run played in the browser verifies
// with the desktop's "volley -v" (VOLLEY_DESKTOP, or the build beside the
// artifacts directory).
async function replays(browser, server) {
  console.log('# replays: the desktop corpus verified in the browser, a browser run verified on the desktop');
  const corpus = path.join(REPO, 'tests/replays');
  const names = fs.readdirSync(corpus).filter((f) => f.endsWith('.replay')).sort();
  const files = {};
  for (const f of names) files[`replays/${f}`] = fs.readFileSync(path.join(corpus, f));
  for (const f of fs.readdirSync(path.join(corpus, 'levels')))
    files[`tests/replays/levels/${f}`] = fs.readFileSync(path.join(corpus, 'levels', f));
  const g = await openGame(browser, server.url, { files, cwd: '/', args: ['-v', ...names.map((f) => `replays/${f}`)] },
    artifacts);
  const end = await g.waitExit(600);
  const lines = g.story();
  for (const f of names) {
    const final = fs.readFileSync(path.join(corpus, f), 'utf8').match(/^final ([0-9a-f]{16})$/m)[1];
    const line = lines.find((l) => l.startsWith(`replays/${f}: `)) || '(no line)';
    if (!line.endsWith(`digest ${final}: OK`)) fail(`${f} in the browser: ${line}`);
  }
  pass(`the ${names.length} replays of the corpus verify in the browser with the desktop's digests`);
  check(`-v ended with status 0 ("${end}")`, end === 'The game has ended.');
  g.checkNoProblems();
  await g.close();

  // Watched as the page's argument: the run's Score line at the end.
  const w = await openGame(browser, server.url, { files, cwd: '/', args: ['-p', 'replays/corner_exact.replay'] }, artifacts);
  const watched = await w.waitExit(60);
  w.expectStory(['Score 1 / 1']);
  check(`-p ended with status 0 ("${watched}")`, watched === 'The game has ended.');
  // A page opened to watch a run has had no gesture yet: whether the browser
  // lets its sound start then is the browser's choice (it says so once);
  // the sound starts at the first gesture either way.
  w.checkNoProblems([], [/The AudioContext was not allowed to start/]);
  await w.close();

  const h = await openGame(browser, server.url, { files: fixtureFiles('hud'), cwd: '/fixture', args: ['-l', 'level_goal'] },
    artifacts);
  await h.waitScreen('play', 'replay_play');
  await h.hold('Space');
  await h.waitScreen('marker', 'replay_locked', 10);
  await h.release('Space');
  await new Promise((r) => setTimeout(r, 500));
  await h.key('Escape');
  await h.waitExit();
  const text = await keptReplay(h.page, '/persistent/volley/replays/level_goal.last.replay');
  check('the run played in the browser was kept as level_goal.last.replay', text.startsWith('volley replay 1\n'));
  // The page offers it to be watched.
  await h.page.waitForFunction(() => document.querySelectorAll('#run-list a').length > 0, { timeout: 10000 })
    .catch(() => {});
  await h.page.evaluate(() => { document.getElementById('runs').open = true; });
  await h.page.screenshot({ path: path.join(artifacts, 'page_runs.png'), fullPage: true });
  const offered = await h.page.evaluate(() => ({
    shown: !document.getElementById('runs').hidden,
    links: [...document.querySelectorAll('#run-list a')].map((a) => [a.textContent,
      new URLSearchParams(new URL(a.href).search).get('args')]),
  }));
  check(`the page offers the kept run to watch (${JSON.stringify(offered.links)})`, offered.shown &&
    offered.links.some(([t, args]) => t === 'watch level_goal (last)' &&
      args === '-p /persistent/volley/replays/level_goal.last.replay'));
  await h.close();
  const v = desktopVerifies(artifacts, path.join(artifacts, 'browser_run'),
    ['tests/e2e/fixtures/data', 'tests/e2e/fixtures/hud'], text);
  check(`the desktop verifies the browser's run with its digests: ${v.line}`, v.ok && /score [1-9]/.test(v.line));
}

await runBrowser(buildDir, async (browser, server) => {
  await shippedMenu(browser, server);
  await testCampaign(browser, server);
  await pad(browser, server);
  await hudPauseFullscreen(browser, server);
  await replays(browser, server);
  const fastest = Math.min(...firstPictures);
  check(`the first picture came within ${FIRST_FRAME_MS} ms of opening the page: ${fastest} ms at best ` +
    `(${firstPictures.join(', ')} ms)`, fastest <= FIRST_FRAME_MS);
  console.log(`PASS: ${checkCount()} checks (pictures in ${artifacts})`);
});
