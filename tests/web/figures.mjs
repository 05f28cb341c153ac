// Figures of the browser build, printed as one JSON object (not a test):
//   node tests/web/figures.mjs
// Download size per file (raw, gzip and brotli as served) and in all; time
// from navigation to the first drawn frame in headless Chromium on the phone
// profile (median of 5), and on a phone's network (CPU 4x slower, Fast 3G:
// 1.6 Mbit/s down, 750 kbit/s up, 150 ms round trip; median of 3) for a
// first visit and for a repeat visit from the service worker's cache;
// the steps per second the page holds in real time (phone at 3× and at 1×
// density); the wasm heap on the largest level; and the headless game under
// node against the native program over level 50 played out, whole and with
// the start-up told apart (needs `ninja -C build-web clearlot_node`). Software drawing (SwiftShader) and a
// shared machine make the browser figures a floor, not a phone's.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import * as h from './harness.mjs';

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The largest shipped level: the scene with the most vehicles placed in it.
function largestLevel() {
  const build = JSON.parse(fs.readFileSync(path.join(h.root, 'assets/build.json'), 'utf8'));
  const scenes = build.scenes || build;
  let best = { index: -1, vehicles: -1 };
  scenes.forEach((rel, index) => {
    const file = path.join(h.root, 'assets', typeof rel === 'string' ? rel : rel.path);
    if (!fs.existsSync(file)) return;
    const vehicles = (fs.readFileSync(file, 'utf8').match(/"prefab":\s*"prefabs\/(car|van|bus)\.json"/g) || []).length;
    if (vehicles > best.vehicles) best = { index, vehicles };
  });
  return best;
}

const figures = {};
const sizes = {};
const total = { bytes: 0, gzipped: 0, brotli: 0 };
for (const name of h.siteFiles().filter((n) => !/\.(gz|br)$/.test(n))) {
  const size = (n) => fs.statSync(path.join(h.site, n)).size;
  sizes[name] = { bytes: size(name), gzipped: size(name + '.gz'), brotli: size(name + '.br') };
  for (const k of Object.keys(total)) total[k] += sizes[name][k];
}
figures.download = { files: sizes, total };

// A phone on Fast 3G: the first visit with nothing kept, then a repeat visit
// once the service worker holds the build.
async function phoneOnFast3g(page, context) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 150,
    downloadThroughput: 1.6e6 / 8, uploadThroughput: 7.5e5 / 8 });
}
async function throttledVisits(browser, url) {
  const context = await browser.newContext(h.phone);
  const first = await context.newPage();
  await phoneOnFast3g(first, context);
  await first.goto(url + 'index.html');
  await h.waitForStart(first);
  const firstMs = await first.evaluate(() => window.clearlot.firstFrameMs);
  await first.evaluate(() => navigator.serviceWorker.ready);
  await first.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 120000 });
  await first.close();
  const again = await context.newPage();
  await phoneOnFast3g(again, context);
  await again.goto(url + 'index.html');
  await h.waitForStart(again);
  const repeatMs = await again.evaluate(() => window.clearlot.firstFrameMs);
  await context.close();
  return { firstMs, repeatMs };
}

const dir = h.makeSiteFolder();
const server = await h.serve(dir);
const browser = await h.launch();
try {
  const firstFrames = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext(h.phone);
    const { page } = await h.openGame(context, server.url, '?scene=2');
    firstFrames.push(await page.evaluate(() => window.clearlot.firstFrameMs));
    await context.close();
  }
  figures.firstFrameMs = { median: median(firstFrames), runs: firstFrames };

  const visits = [];
  for (let i = 0; i < 3; ++i) visits.push(await throttledVisits(browser, server.url));
  figures.phoneOnFast3g = {
    firstVisitMs: { median: median(visits.map((v) => v.firstMs)), runs: visits.map((v) => v.firstMs) },
    repeatVisitMs: { median: median(visits.map((v) => v.repeatMs)), runs: visits.map((v) => v.repeatMs) },
  };
  // CLEARLOT_FIGURES_ONLY_LOAD=1: the download and load figures alone, without the longer runs below.
  if (process.env.CLEARLOT_FIGURES_ONLY_LOAD) throw Object.assign(new Error('only the load figures'), { done: true });

  figures.stepsPerSecond = {};
  for (const [label, device] of [['phone3x', h.phone], ['phone1x', { ...h.phone, deviceScaleFactor: 1 }]]) {
    const context = await browser.newContext(device);
    // At the device's own density: where the processor draws, the page would otherwise draw at 1x.
    const { page } = await h.openGame(context, server.url, '?scene=2&density=device');
    await page.waitForTimeout(1000);
    const a = await page.evaluate(() => [window.clearlot.frameCount(), window.clearlot.drawnFrames(), performance.now()]);
    await page.waitForTimeout(8000);
    const b = await page.evaluate(() => [window.clearlot.frameCount(), window.clearlot.drawnFrames(), performance.now()]);
    const seconds = (b[2] - a[2]) / 1000;
    figures.stepsPerSecond[label] = { steps: (b[0] - a[0]) / seconds, framesDrawn: (b[1] - a[1]) / seconds };
    await context.close();
  }

  const level = largestLevel();
  const context = await browser.newContext(h.phone);
  const { page } = await h.openGame(context, server.url, `?scene=${level.index}&stepsPerFrame=60`);
  await h.waitForFrame(page, 120 * 10);
  figures.heapOnLargestLevel = { scene: level.index, vehicles: level.vehicles,
    heapBytes: await page.evaluate(() => window.clearlot.heapBytes()) };
  await context.close();
} catch (e) {
  if (!e.done) throw e;  // a stop asked for, not a failure
} finally {
  await browser.close();
  server.close();
}

const nodeBuild = path.join(h.root, 'build-web/clearlot-node.js');
if (fs.existsSync(nodeBuild)) {
  // Level 50 (scene 51) played out by the solver, and the same start alone
  // (--until 0), so that the start-up and the play can be told apart.
  const level = 51;
  const runs = { native: { whole: [], start: [] }, node: { whole: [], start: [] } };
  let same = true;
  const time = (cmd, argv) => {
    const start = process.hrtime.bigint();
    const out = execFileSync(cmd, [...argv, '--prefs', h.tempFile('prefs.json')], { encoding: 'utf8', maxBuffer: 64 << 20,
      env: { ...process.env, CLEARLOT_SOUNDS: path.join(h.root, 'build/sounds') } });
    return { seconds: Number(process.hrtime.bigint() - start) / 1e9, out };
  };
  const whole = ['--headless', '--autoplay', '--events', '--scene', String(level)];
  const start = ['--headless', '--events', '--scene', String(level), '--until', '0'];
  const underNode = (argv) => ['--no-experimental-fetch', nodeBuild, ...argv];
  for (let i = 0; i < 9; ++i) {
    const n = time(h.native, whole);
    const w = time('node', underNode(whole));
    same = same && n.out === w.out;
    runs.native.whole.push(n.seconds);
    runs.node.whole.push(w.seconds);
    runs.native.start.push(time(h.native, start).seconds);
    runs.node.start.push(time('node', underNode(start)).seconds);
  }
  const m = (v) => median(v);
  const play = (r) => m(r.whole) - m(r.start);
  figures.headlessUnderNode = { scene: level, playedOut: true, sameEvents: same,
    nativeSeconds: m(runs.native.whole), nodeSeconds: m(runs.node.whole), ratio: m(runs.node.whole) / m(runs.native.whole),
    startSeconds: { native: m(runs.native.start), node: m(runs.node.start) },
    playSeconds: { native: play(runs.native), node: play(runs.node), ratio: play(runs.node) / play(runs.native) } };
}
console.log(JSON.stringify(figures, null, 2));
