// SPDX-License-Identifier: MIT
// What a player downloads: the page opened once in a fresh browser profile,
// served as files are (gzip -9 counted beside the bytes, for a server that
// compresses), until the service worker has kept everything for offline
// play. Prints the figures, and with --write puts its sentence between the
// markers of each file named:
//   <!-- web-download begin: written by tests/web/download.mjs --> ... <!-- web-download end -->
//
//   node tests/web/download.mjs BUILD-WEB-DIR [--write FILE...]
import fs from 'node:fs';
import { launch, serve, waitUntil } from './lib.mjs';

const [buildDir, ...rest] = process.argv.slice(2);
if (!buildDir || !fs.existsSync(`${buildDir}/sw.js`)) {
  console.log('usage: node tests/web/download.mjs BUILD-WEB-DIR [--write FILE...]   (a build of make web)');
  process.exit(2);
}
const writeTo = rest[0] === '--write' ? rest.slice(1) : [];

const server = await serve(buildDir);
const chromium = await launch();
let served;
try {
  const page = await chromium.browser.newPage();
  await page.goto(server.url);
  const files = fs.readFileSync(`${buildDir}/sw.js`, 'utf8').match(/var FILES = \[([^\]]*)\]/)[1].split(',').length;
  await waitUntil(60, 'the service worker did not keep the game', () => page.evaluate((n) =>
    navigator.serviceWorker.controller !== null &&
    caches.keys().then((k) => (k.length ? caches.open(k[0]).then((c) => c.keys()).then((r) => r.length >= n) : false)), files));
  served = server.served.filter((s) => s.status === 200);
} finally {
  await chromium.close();
  server.close();
}

// The page's first request of each of its four files is the game; the rest
// of the first visit is the worker's copy and what only it asks for.
const GAME = ['/', '/volley.js', '/volley.wasm', '/volley.data'];
const game = GAME.map((p) => served.find((s) => s.path === p));
if (game.some((s) => !s)) throw new Error(`the page did not load all of ${GAME}`);
const sum = (list, key) => list.reduce((n, s) => n + s[key], 0);
const kB = (n) => `${Math.round(n / 1000).toLocaleString('en')} KB`;
const MB = (n) => `${(n / 1e6).toFixed(2)} MB`;
const figures = {
  game: sum(game, 'bytes'), gameGzip: sum(game, 'gzip'), all: sum(served, 'bytes'), allGzip: sum(served, 'gzip'),
};
for (const s of served) console.log(`${s.path} ${s.bytes} bytes, ${s.gzip} gzip -9`);
console.log(`the game: ${figures.game} bytes, ${figures.gameGzip} gzip; the first visit: ${figures.all} bytes, ` +
  `${figures.allGzip} gzip, ${served.length} requests`);

const sentence = `The game itself (the page, \`volley.js\`, \`volley.wasm\`, \`volley.data\`) is ${kB(figures.gameGzip)} ` +
  `from a server that compresses (gzip) and ${MB(figures.game)} from one that does not, such as ` +
  `\`python3 -m http.server\`; on the first visit the service worker fetches it once more with the icons and ` +
  `the manifest to keep it for offline play: ${kB(figures.allGzip)} compressed, ${MB(figures.all)} uncompressed in all.`;
const BEGIN = '<!-- web-download begin: written by tests/web/download.mjs -->';
const END = '<!-- web-download end -->';
for (const file of writeTo) {
  const text = fs.readFileSync(file, 'utf8');
  const a = text.indexOf(BEGIN);
  const b = text.indexOf(END);
  if (a < 0 || b < a) throw new Error(`${file} has no ${BEGIN} ... ${END}`);
  fs.writeFileSync(file, `${text.slice(0, a + BEGIN.length)}\n${sentence}\n${text.slice(b)}`);
  console.log(`written into ${file}`);
}
