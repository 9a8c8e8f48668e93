// SPDX-License-Identifier: MIT
// Speed of the web build in headless Chromium: plays one run of the game
// (the busiest shipped level by default) and reports the frame-rate lines,
// the time each frame took to make (from the end of one wait of the pace to
// the start of the next), the first lit picture and, with --profile, where
// the main thread's time went (V8's sampling profiler; build with
// -DVOLLEY_WEB_PROFILE=ON to see the game's own functions by name), with
// --trace, the processor time of each of the browser's threads over ten
// seconds from the tenth (Chromium's trace, thread times, so that a loaded
// machine does not inflate them).
//
// --phone emulates a phone held in landscape (844 x 390, touch), and
// --throttle N slows the page's processor N times (DevTools' CPU throttling),
// as a phone's slower processor would.
//
//   node tests/web/measure.mjs BUILD-WEB-DIR [--args "-l data/level_3_swarm"] [--seconds S] [--profile | --trace]
//                              [--phone] [--throttle N]
//
// Without --seconds the run goes to the game's end.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { KnownDevices } from 'puppeteer-core';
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
const trace = argv.includes('--trace');
const throttle = Number(opt('--throttle', '1'));
const PIXEL = KnownDevices['Pixel 5'];
const device = argv.includes('--phone')
  ? { userAgent: PIXEL.userAgent, viewport: { ...PIXEL.viewport, width: 844, height: 390, isLandscape: true } }
  : undefined;
const TRACE_FROM = 10;
const TRACE_SECONDS = 10;

// Processor time per second of each thread of the trace (its top-level
// tasks), and of the main thread's kinds of task.
function summariseTrace(file) {
  const events = JSON.parse(fs.readFileSync(file, 'utf8')).traceEvents;
  const names = {};
  for (const e of events) if (e.name === 'thread_name') names[`${e.pid}:${e.tid}`] = e.args.name;
  const threads = {};
  const mainTasks = {};
  for (const e of events) {
    if (e.ph !== 'X' || e.tdur === undefined) continue;
    const thread = names[`${e.pid}:${e.tid}`] || `${e.pid}:${e.tid}`;
    if (e.name === 'ThreadControllerImpl::RunTask' || e.name === 'ThreadPool_RunTask')
      threads[thread] = (threads[thread] || 0) + e.tdur;
    if (thread === 'CrRendererMain' && ['TimerFire', 'ProxyMain::BeginMainFrame', 'FunctionCall', 'Commit', 'Paint',
      'UpdateLayoutTree', 'Layout', 'PrePaint', 'Canvas2DResourceProvider::Snapshot', 'CanvasRenderingContext2D::FinalizeFrame',
    ].includes(e.name))
      mainTasks[e.name] = (mainTasks[e.name] || 0) + e.tdur;
  }
  const perSecond = (us) => `${(us / 1000 / TRACE_SECONDS).toFixed(1)} ms/s`;
  let total = 0;
  console.log(`processor time of the browser's threads, per second of play (seconds ${TRACE_FROM} to ${TRACE_FROM + TRACE_SECONDS}):`);
  Object.entries(threads).sort((a, b) => b[1] - a[1]).forEach(([t, us]) => {
    total += us;
    if (us / 1000 / TRACE_SECONDS >= 1) console.log(`  ${perSecond(us).padStart(11)}  ${t}`);
  });
  console.log(`  ${perSecond(total).padStart(11)}  all threads`);
  console.log('the renderer\'s main thread by task (nested: a timer\'s task holds the game\'s frame):');
  Object.entries(mainTasks).sort((a, b) => b[1] - a[1]).forEach(([t, us]) => console.log(`  ${perSecond(us).padStart(11)}  ${t}`));
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const ms = (x) => `${x.toFixed(2)} ms`;

const server = await serve(buildDir);
const chromium = await launch();
try {
  const g = await openGame(chromium.browser, server.url, { args, frameTimes: true, device, throttle });
  let cdp = null;
  if (profile) {
    cdp = await g.page.createCDPSession();
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  const t0 = Date.now();
  const traceFile = path.join(os.tmpdir(), `volley-trace-${process.pid}.json`);
  let tracing = 0;  // 0 not yet, 1 running, 2 done
  for (;;) {
    await sleep(500);
    const elapsed = (Date.now() - t0) / 1000;
    if (trace && tracing === 0 && elapsed >= TRACE_FROM) {
      await g.page.tracing.start({ path: traceFile, categories: ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink', 'cc'] });
      tracing = 1;
    } else if (tracing === 1 && elapsed >= TRACE_FROM + TRACE_SECONDS) {
      await g.page.tracing.stop();
      tracing = 2;
    }
    const ended = await g.page.evaluate(() => document.title.endsWith('(ended)'));
    if (ended || (seconds > 0 && elapsed > seconds)) break;
  }
  if (tracing === 1) await g.page.tracing.stop();
  const times = await g.page.evaluate(() => window.Module.frameTimes.slice());
  const firstLit = await g.page.evaluate(() => window.volleyTest.firstLitMs);
  const rates = g.lines.filter((l) => FPS_RE.test(l)).map((l) => parseFloat(l.split(' = ')[1]));
  const sortedRates = rates.slice().sort((a, b) => a - b);
  // The first frames include loading; the rest is play.
  const play = times.slice(1).sort((a, b) => a - b);
  console.log(`run: ${args.join(' ')}, ${times.length} frames${device ? ', a phone in landscape (844 x 390, touch)' : ''}` +
    `${throttle > 1 ? `, processor slowed ${throttle} times` : ''}; load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log(`first lit picture: ${firstLit === null ? 'none' : ms(firstLit)} after opening the page`);
  console.log(`frame-rate lines: ${rates.length}, median ${quantile(sortedRates, 0.5)} fps, lowest ${sortedRates[0]}`);
  console.log(`time to make a frame: median ${ms(quantile(play, 0.5))}, 95% ${ms(quantile(play, 0.95))}, ` +
    `99% ${ms(quantile(play, 0.99))}, longest ${ms(play[play.length - 1])}; ` +
    `frames over 16.7 ms: ${play.filter((t) => t > 1000 / 60).length}`);
  if (g.problems.length) console.log(`console: ${g.problems.join('; ')}`);
  if (tracing === 2) {
    summariseTrace(traceFile);
    fs.rmSync(traceFile);
  } else if (trace) {
    console.log(`no trace: the run ended before second ${TRACE_FROM + TRACE_SECONDS}`);
  }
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
