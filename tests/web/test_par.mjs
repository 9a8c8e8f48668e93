// SPDX-License-Identifier: MIT
// The par runs packed with the browser build's data (data/par/: the good
// bot winning each level): each verifies in the browser with the digests it
// was recorded with on the desktop and is a win, the page lists every one,
// and one is watched from its link.
//
//   node tests/web/test_par.mjs BUILD-WEB-DIR ARTIFACTS-DIR
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Failure, check, checkCount, fail, launch, openGame, pass, serve } from './lib.mjs';

const [buildDir, artifactsArg] = process.argv.slice(2);
if (!buildDir || !artifactsArg) {
  console.log('usage: node tests/web/test_par.mjs BUILD-WEB-DIR ARTIFACTS-DIR');
  process.exit(2);
}
const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const artifacts = path.join(path.resolve(artifactsArg), 'par');
fs.rmSync(artifacts, { recursive: true, force: true });
fs.mkdirSync(artifacts, { recursive: true });
for (const f of ['index.html', 'volley.js', 'volley.wasm', 'volley.data'])
  if (!fs.existsSync(path.join(buildDir, f))) fail(`${buildDir}/${f} missing: build it with make web`);

// What the repository ships; a build made before a par run changed fails here.
const PAR = path.join(REPO, 'data/par');
const names = fs.readdirSync(PAR).filter((f) => f.endsWith('.replay')).sort();
const levels = fs.readdirSync(path.join(REPO, 'data')).filter((f) => f.startsWith('level_')).sort();

async function verify(browser, server) {
  console.log(`# the ${names.length} par runs verified in the browser from its packed data`);
  check(`a par run for each of the ${levels.length} levels`,
    JSON.stringify(names) === JSON.stringify(levels.map((l) => `${l}.replay`)));
  const g = await openGame(browser, server.url, { args: ['-v', ...names.map((f) => `data/par/${f}`)] }, artifacts);
  const end = await g.waitExit(600);
  const lines = g.story();
  for (const f of names) {
    const text = fs.readFileSync(path.join(PAR, f), 'utf8');
    const final = text.match(/^final ([0-9a-f]{16})$/m)[1];
    const line = lines.find((l) => l.startsWith(`data/par/${f}: `)) || '(no line)';
    if (!line.endsWith(`digest ${final}: OK`)) fail(`${f} in the browser: ${line}`);
    const m = line.match(/ score (\d+) \/ (\d+),/);
    if (!m || Number(m[1]) < Number(m[2])) fail(`${f} is not a win: ${line}`);
  }
  pass(`the ${names.length} par runs verify in the browser with the desktop's digests, each a win`);
  check(`-v ended with status 0 ("${end}")`, end === 'The game has ended.');
  g.checkNoProblems();

  // The page offers every par run to watch.
  const offered = await g.page.evaluate(() => ({
    shown: !document.getElementById('par-runs').hidden,
    links: [...document.querySelectorAll('#par-list a')].map((a) => [a.textContent,
      new URLSearchParams(new URL(a.href).search).get('args'), a.href]),
  }));
  check(`the page lists the ${names.length} par runs to watch`, offered.shown && offered.links.length === names.length &&
    names.every((f, i) => offered.links[i][0] === `watch ${f.replace(/\.replay$/, '')}` &&
      offered.links[i][1] === `-p /data/par/${f}`));
  await g.close();
  return offered.links[0][2];
}

// Watched from the page's link: the run plays (the crosshair, then the bot's
// first lock) and quitting ends it with status 0 and no Score line.
async function watch(browser, server, href) {
  console.log(`# watching ${href}`);
  const query = href.slice(href.indexOf('?'));
  const g = await openGame(browser, server.url, { query }, artifacts);
  await g.waitScreen('play', 'par_watch_play', 30);
  await g.waitScreen('marker', 'par_watch_locked', 30);
  await g.key('Escape');
  const end = await g.waitExit(20);
  check(`quitting the watched run ended with status 0 ("${end}")`, end === 'The game has ended.');
  g.expectStory([]);
  // A page opened to watch a run has had no gesture yet: the browser may
  // say once that the sound waits for one.
  g.checkNoProblems([], [/The AudioContext was not allowed to start/]);
  await g.close();
}

const server = await serve(buildDir);
const chromium = await launch();
let status = 0;
try {
  const first = await verify(chromium.browser, server);
  await watch(chromium.browser, server, first);
  console.log(`PASS: ${checkCount()} checks (pictures in ${artifacts})`);
} catch (e) {
  console.log(e instanceof Failure ? `FAIL: ${e.message}` : `FAIL: ${e.stack}`);
  status = 1;
} finally {
  await chromium.close();
  server.close();
}
process.exit(status);
