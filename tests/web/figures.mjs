// Figures of the browser build, printed as one JSON object (not a test):
//   node tests/web/figures.mjs
// Download size gzipped per file and in all; time from navigation to the
// first drawn frame in headless Chromium on the phone profile (median of 5);
// the steps per second the page holds in real time (phone at 3× and at 1×
// density); the wasm heap on the largest level; and the headless game under
// node against the native program on the same run (needs
// `ninja -C build-web clearlot_node`). Software drawing (SwiftShader) and a
// shared machine make the browser figures a floor, not a phone's.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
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
let total = 0;
for (const name of ['index.html', 'clearlot.js', 'clearlot.wasm', 'clearlot.data']) {
  const bytes = fs.readFileSync(path.join(h.site, name));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  sizes[name] = { bytes: bytes.length, gzipped: gz };
  total += gz;
}
figures.download = { files: sizes, gzippedTotal: total };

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

  figures.stepsPerSecond = {};
  for (const [label, device] of [['phone3x', h.phone], ['phone1x', { ...h.phone, deviceScaleFactor: 1 }]]) {
    const context = await browser.newContext(device);
    const { page } = await h.openGame(context, server.url, '?scene=2');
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
} finally {
  await browser.close();
  server.close();
}

const nodeBuild = path.join(h.root, 'build-web/clearlot-node.js');
if (fs.existsSync(nodeBuild)) {
  const level = largestLevel();
  const args = ['--headless', '--autoplay', '--events', '--scene', String(level.index), '--until', '120',
    '--prefs', h.tempFile('prefs.json')];
  const time = (cmd, argv) => {
    const start = process.hrtime.bigint();
    const out = execFileSync(cmd, argv, { encoding: 'utf8', maxBuffer: 64 << 20,
      env: { ...process.env, CLEARLOT_SOUNDS: path.join(h.root, 'build/sounds') } });
    return { seconds: Number(process.hrtime.bigint() - start) / 1e9, out };
  };
  const runs = { native: [], node: [] };
  let same = true;
  for (let i = 0; i < 5; ++i) {
    const n = time(h.native, args);
    const w = time('node', ['--no-experimental-fetch', nodeBuild, ...args]);
    same = same && n.out === w.out;
    runs.native.push(n.seconds);
    runs.node.push(w.seconds);
  }
  figures.headlessUnderNode = { scene: level.index, simulatedSeconds: 120, sameEvents: same,
    nativeSeconds: median(runs.native), nodeSeconds: median(runs.node),
    ratio: median(runs.node) / median(runs.native) };
}
console.log(JSON.stringify(figures, null, 2));
