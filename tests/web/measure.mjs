// Speed of the web build in headless Chromium: plays one run of the game
// (the busiest shipped level by default) and reports the frame-rate lines,
// the time each frame took to make (from the end of one wait of the pace to
// the start of the next), the first lit picture and, with --profile, where
// the main thread's time went (V8's sampling profiler; build with
// -DVOLLEY_WEB_PROFILE=ON to see the game's own functions by name).
//
//   node tests/web/measure.mjs BUILD-WEB-DIR [--args "-l data/level_3_swarm"] [--seconds S] [--profile]
//
// Without --seconds the run goes to the game's end.
import { FPS_RE, launch, openGame, serve, sleep } from './lib.mjs';

const argv = process.argv.slice(2);
const buildDir = argv[0];
const opt = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const args = opt('--args', '-l data/level_3_swarm').split(/\s+/);
const seconds = Number(opt('--seconds', '0'));
const profile = argv.includes('--profile');

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const ms = (x) => `${x.toFixed(2)} ms`;

const server = await serve(buildDir);
const chromium = await launch();
try {
  const g = await openGame(chromium.browser, server.url, { args, frameTimes: true });
  let cdp = null;
  if (profile) {
    cdp = await g.page.createCDPSession();
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  const t0 = Date.now();
  for (;;) {
    await sleep(500);
    const ended = await g.page.evaluate(() => document.title.endsWith('(ended)'));
    if (ended || (seconds > 0 && Date.now() - t0 > seconds * 1000)) break;
  }
  const times = await g.page.evaluate(() => window.Module.frameTimes.slice());
  const firstLit = await g.page.evaluate(() => window.volleyTest.firstLitMs);
  const rates = g.lines.filter((l) => FPS_RE.test(l)).map((l) => parseFloat(l.split(' = ')[1]));
  const sortedRates = rates.slice().sort((a, b) => a - b);
  // The first frames include loading; the rest is play.
  const play = times.slice(1).sort((a, b) => a - b);
  console.log(`run: ${args.join(' ')}, ${times.length} frames`);
  console.log(`first lit picture: ${firstLit === null ? 'none' : ms(firstLit)} after opening the page`);
  console.log(`frame-rate lines: ${rates.length}, median ${quantile(sortedRates, 0.5)} fps, lowest ${sortedRates[0]}`);
  console.log(`time to make a frame: median ${ms(quantile(play, 0.5))}, 95% ${ms(quantile(play, 0.95))}, ` +
    `99% ${ms(quantile(play, 0.99))}, longest ${ms(play[play.length - 1])}; ` +
    `frames over 16.7 ms: ${play.filter((t) => t > 1000 / 60).length}`);
  if (g.problems.length) console.log(`console: ${g.problems.join('; ')}`);
  if (cdp) {
    const { profile: p } = await cdp.send('Profiler.stop');
    const self = new Map();
    const byId = new Map(p.nodes.map((n) => [n.id, n]));
    const dt = new Map();
    for (let i = 0; i < p.samples.length; ++i) dt.set(i, p.timeDeltas[i] || 0);
    let total = 0;
    p.samples.forEach((id, i) => {
      const n = byId.get(id);
      const name = n.callFrame.functionName || `(${n.callFrame.url.split('/').pop() || 'anonymous'})`;
      const t = p.timeDeltas[i + 1] || 0;
      self.set(name, (self.get(name) || 0) + t);
      total += t;
    });
    const busy = total - (self.get('(idle)') || 0);
    console.log(`profile: ${(total / 1e6).toFixed(1)} s sampled, main thread busy ${((100 * busy) / total).toFixed(1)}%; ` +
      'self time of the busiest functions, in % of the busy time:');
    [...self.entries()].filter(([n]) => n !== '(idle)').sort((a, b) => b[1] - a[1]).slice(0, 25)
      .forEach(([n, t]) => console.log(`  ${((100 * t) / busy).toFixed(1).padStart(5)}%  ${n}`));
  }
  await g.close();
} finally {
  await chromium.close();
  server.close();
}
