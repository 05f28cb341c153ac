// The page as an app on a phone's home screen: installable, served
// compressed as a static host serves it, opening offline from the service
// worker's cache, taking a new build on the next launch, playing where the
// browser keeps no storage, and sending what the analytics queued when the
// page is hidden or closed. (Run by web.test.mjs, in the same browser run.)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import * as h from './harness.mjs';

// The whole download, every file gzipped, that a first visit may cost.
const budgetBytes = 600 * 1000;

let browser;
before(async () => {
  browser = await h.launch();
});
after(async () => {
  if (browser) await browser.close();
});

// Each test serves a folder of its own, so that one may change its files.
async function servedSite(t, options) {
  const dir = h.makeSiteFolder(options);
  const server = await h.serve(dir);
  t.after(() => server.close());
  return { dir, url: server.url };
}

async function newContext(t, device = h.phoneAt1x) {
  const context = await browser.newContext(device);
  t.after(() => context.close().catch(() => {}));
  return context;
}

// Opens the page and waits until the service worker holds the build and controls the page.
async function openAndKeep(context, url, query = '') {
  const opened = await h.openGame(context, url, query);
  await opened.page.evaluate(() => navigator.serviceWorker.ready);
  await opened.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
  return opened;
}

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

const builtFiles = () => h.siteFiles().filter((n) => !/\.(gz|br)$/.test(n));

describe('the site\'s files', () => {
  test('every file has gzip and brotli copies of its own bytes, and all of it gzipped fits the budget', () => {
    let total = 0;
    const sizes = [];
    for (const name of builtFiles()) {
      const bytes = fs.readFileSync(path.join(h.site, name));
      const gz = fs.readFileSync(path.join(h.site, name + '.gz'));
      const br = fs.readFileSync(path.join(h.site, name + '.br'));
      assert.ok(zlib.gunzipSync(gz).equals(bytes), `${name}.gz holds ${name}`);
      assert.ok(zlib.brotliDecompressSync(br).equals(bytes), `${name}.br holds ${name}`);
      total += gz.length;
      sizes.push(`${name} ${gz.length}`);
    }
    assert.ok(total <= budgetBytes, `${total} bytes gzipped in all (${sizes.join(', ')}), at most ${budgetBytes}`);
  });

  test('the service worker lists every file of the build and nothing else, under a version of their contents', () => {
    const worker = fs.readFileSync(path.join(h.site, 'sw.js'), 'utf8');
    const files = JSON.parse(/const FILES = (\[.*\]);/.exec(worker)[1]);
    assert.deepEqual([...files].sort(), builtFiles().filter((n) => n !== 'sw.js').sort());
    assert.match(worker, /const VERSION = '[0-9a-f]{16}';/);
  });

  test('the manifest makes a standalone app with plain and maskable icons of the sizes it names', () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(h.site, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.start_url, './');
    for (const key of ['name', 'short_name', 'theme_color', 'background_color']) assert.ok(manifest[key], key);
    const purposes = new Set();
    for (const icon of manifest.icons) {
      const png = fs.readFileSync(path.join(h.site, icon.src));
      assert.equal(png.subarray(1, 4).toString(), 'PNG', icon.src);
      assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, icon.src);
      purposes.add(`${icon.purpose} ${icon.sizes}`);
    }
    for (const want of ['any 192x192', 'any 512x512', 'maskable 512x512']) assert.ok(purposes.has(want), want);
  });
});

describe('served as a static host serves it', () => {
  test('each browser gets the coding it accepts, with the file\'s own type; old copies and odd paths are refused', async (t) => {
    // The build's own files, times and all.
    const { url } = await servedSite(t);
    const wasm = fs.readFileSync(path.join(h.site, 'clearlot.wasm'));
    const cases = [
      { accept: 'gzip, deflate, br', coding: 'br', decode: zlib.brotliDecompressSync },
      { accept: 'gzip, deflate', coding: 'gzip', decode: zlib.gunzipSync },
      { accept: 'br;q=0, gzip', coding: 'gzip', decode: zlib.gunzipSync },
      { accept: '', coding: undefined, decode: (b) => b },
    ];
    for (const c of cases) {
      const res = await get(url + 'clearlot.wasm', { 'Accept-Encoding': c.accept });
      assert.equal(res.status, 200);
      assert.equal(res.headers['content-encoding'], c.coding, `Accept-Encoding: ${c.accept}`);
      assert.equal(res.headers['content-type'], 'application/wasm');
      assert.equal(res.headers.vary, 'Accept-Encoding');
      assert.ok(c.decode(res.body).equals(wasm), `the wasm itself for ${c.accept || 'no coding'}`);
    }
    const manifest = await get(url + 'manifest.webmanifest', { 'Accept-Encoding': 'br' });
    assert.equal(manifest.headers['content-type'], 'application/manifest+json');
    const page = await get(url, { 'Accept-Encoding': 'gzip' });
    assert.equal(zlib.gunzipSync(page.body).toString(), fs.readFileSync(path.join(h.site, 'index.html'), 'utf8'));
    const again = await get(url + 'clearlot.js', { 'Accept-Encoding': 'gzip', 'If-None-Match': (await get(url + 'clearlot.js', { 'Accept-Encoding': 'gzip' })).headers.etag });
    assert.equal(again.status, 304);
    for (const bad of ['../README.md', '%2e%2e/README.md', 'missing.js']) assert.equal((await get(url + bad)).status, 404, bad);

    // A file edited after the build: its compressed copies are out of date.
    const { dir, url: copyUrl } = await servedSite(t, { copy: true });
    const later = new Date(Date.now() + 5000);
    fs.appendFileSync(path.join(dir, 'index.html'), '<!-- edited -->\n');
    fs.utimesSync(path.join(dir, 'index.html'), later, later);
    const edited = await get(copyUrl + 'index.html', { 'Accept-Encoding': 'gzip, br' });
    assert.equal(edited.headers['content-encoding'], undefined);
    assert.match(edited.body.toString(), /<!-- edited -->/);
  });
});

describe('as an app', { concurrency: true }, () => {
  test('Chromium finds the page installable', async (t) => {
    const { url } = await servedSite(t);
    // A profile of its own: Chromium installs nothing from an incognito one.
    const context = await h.launchProfile(h.phoneAt1x);
    t.after(() => context.close().catch(() => {}));
    const { page, problems } = await openAndKeep(context, url);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    assert.deepEqual(problems, []);
  });

  test('a second launch without a network opens, plays and keeps the progress', async (t) => {
    const { dir, url } = await servedSite(t);
    // Level 1 won on the first visit, online.
    fs.writeFileSync(path.join(dir, 'level1.taps'), '0.5 Level/Lot/A\n4.5 Level/Lot/B\n8.8 Level/Lot/C\n13.2 Level/Lot/D\n');
    const context = await newContext(t);
    let { page, problems } = await openAndKeep(context, url, '?seed=1&scene=2&taps=level1.taps&events&stepsPerFrame=60');
    await h.waitForEvent(page, '"event":"level_won"');
    await page.waitForFunction(() => /"LVLPRGRS":2\b/.test(window.clearlot.storedPrefs() || '') && window.clearlot.persisted > 0,
      null, { timeout: 20000 });
    assert.deepEqual(problems, []);
    await page.close();

    await context.setOffline(true);
    ({ page, problems } = await h.openGame(context, url, '?events'));
    assert.equal(await page.evaluate(() => window.clearlot.status), 'running', await page.evaluate(() => window.clearlot.error));
    assert.equal(await page.evaluate(() => navigator.onLine), false);
    // Level 2 (scene 3), where the won level left it, and it plays: a touch taps a vehicle.
    await h.waitForEvent(page, '"event":"scene_loaded","index":3');
    await h.waitInGame(page, () => window.clearlot.gameTime() >= 1);
    const point = await page.evaluate(() => window.clearlot.touchPoint('Level/Lot/A'));
    assert.ok(point, 'a vehicle to touch');
    await page.touchscreen.tap(point.x, point.y);
    await h.waitForEvent(page, '"event":"vehicle_tapped","vehicle":"Level/Lot/A"');
    assert.deepEqual(problems, []);
    // What the offline visit stores is kept too.
    await page.evaluate(() => window.clearlot.hold(true));
    await page.close();
    ({ page, problems } = await h.openGame(context, url, ''));
    assert.match(await page.evaluate(() => window.clearlot.storedPrefs()), /"LVLPRGRS":2\b/);
    assert.deepEqual(problems, []);
  });

  test('a new build replaces the kept one on the next launch, whole, and the old cache goes', async (t) => {
    const { dir, url } = await servedSite(t, { copy: true });
    const context = await newContext(t);
    let { page } = await openAndKeep(context, url);
    const cachesOf = (p) => p.evaluate(() => caches.keys());
    const [oldCache] = await cachesOf(page);
    await page.close();

    // A new build on the server: the page changed, and its files listed and compressed again.
    const html = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
    fs.writeFileSync(path.join(dir, 'index.html'), html.replace('<title>', '<meta name="clearlot-build" content="next">\n<title>'));
    execFileSync('python3', [path.join(h.root, 'tools/webapp/finish_site.py'), dir, path.join(h.root, 'src/frontends/web/sw.js')]);
    const newCache = 'clearlot-' + /const VERSION = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1];
    assert.notEqual(newCache, oldCache);

    // This launch still opens the kept build at once and plays it, while the new one arrives.
    // (The page asks for it at its first frame; under the test driver that
    // request was seen to stay pending, so the test asks again as the page does.)
    let problems;
    ({ page, problems } = await h.openGame(context, url));
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    assert.equal(await page.evaluate(() => window.clearlot.status), 'running');
    assert.equal(await page.evaluate(() => document.querySelector('meta[name=clearlot-build]')), null);
    await page.waitForFunction((name) => caches.keys().then((k) => k.length === 1 && k[0] === name), newCache, { timeout: 60000, polling: 200 });
    assert.deepEqual(problems, []);
    await page.close();

    // The next launch is the new build, from the cache, even without a network.
    await context.setOffline(true);
    ({ page, problems } = await h.openGame(context, url));
    assert.equal(await page.evaluate(() => window.clearlot.status), 'running');
    assert.equal(await page.evaluate(() => document.querySelector('meta[name=clearlot-build]').content), 'next');
    assert.deepEqual(await cachesOf(page), [newCache]);
    assert.deepEqual(problems, []);
  });

  const noStorage = [
    { name: 'a browser without IndexedDB', script: () => { Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true }); } },
    { name: 'a browser whose IndexedDB refuses to open',
      script: () => { IDBFactory.prototype.open = function () { throw new DOMException('refused here', 'SecurityError'); }; } },
  ];
  for (const c of noStorage) {
    test(`${c.name} plays on without saving and says so once`, async (t) => {
      const { url } = await servedSite(t);
      const context = await newContext(t);
      await context.addInitScript(c.script);
      const { page, problems } = await h.openGame(context, url, '?scene=2&events');
      assert.equal(await page.evaluate(() => window.clearlot.status), 'running', await page.evaluate(() => window.clearlot.error));
      assert.equal(await page.evaluate(() => window.clearlot.saving), false);
      const notice = await page.evaluate(() => ({ list: window.clearlot.notices, shown: window.clearlot.shownNotices,
        text: document.getElementById('notice').textContent }));
      assert.deepEqual(notice.list, ['This browser keeps no saved games: playing on without saving.']);
      assert.deepEqual(notice.shown, notice.list, 'put on screen with the game');
      assert.equal(notice.text, notice.list[0]);
      await h.waitInGame(page, () => window.clearlot.gameTime() >= 0.5);
      const point = await page.evaluate(() => window.clearlot.touchPoint('Level/Lot/A'));
      await page.touchscreen.tap(point.x, point.y);
      await h.waitForEvent(page, '"event":"vehicle_tapped","vehicle":"Level/Lot/A"');
      await h.waitForFrame(page, (await page.evaluate(() => window.clearlot.frameCount())) + 60);
      assert.deepEqual(await page.evaluate(() => [window.clearlot.notices.length, window.clearlot.shownNotices.length]), [1, 1], 'said once');
      assert.deepEqual(problems, []);
    });
  }
});

describe('analytics when the page goes', { concurrency: true }, () => {
  // The collector refuses the first post, so the batch waits 2 s before it
  // is tried again; the page goes (as `leave` says) during that wait.
  async function refusedThenLeave(t, leave) {
    const collector = await h.collector({ failFirst: 1 });
    t.after(() => collector.close());
    const { url } = await servedSite(t);
    const context = await newContext(t);
    const { page, problems } = await h.openGame(context, url, `?analytics=${encodeURIComponent(collector.url)}`);
    const deadline = Date.now() + 30000;
    while (collector.refused.length === 0) {
      assert.ok(Date.now() < deadline, 'the first post came');
      await new Promise((r) => setTimeout(r, 20));
    }
    // The refusal reached the game; the 2 s wait has begun.
    await page.waitForFunction(() => window.clearlot.analyticsAnswers === 1, null, { timeout: 10000, polling: 10 });
    const before = await page.evaluate(() => window.clearlot.analyticsPosts);
    await leave(page);
    const end = Date.now() + 20000;
    while (!collector.records().some((r) => r.eventName === 'level_1started' && r.attrs['clearlot.kind'].stringValue === 'event')) {
      assert.ok(Date.now() < end, 'the level start record reached the collector');
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.equal(collector.accepted.length, 1, 'one batch accepted');
    return { page, problems, before, collector };
  }

  test('hidden, the page sends what is queued at once, in a post that outlives it', async (t) => {
    const { page, before } = await refusedThenLeave(t, (p) => h.setHidden(p, true));
    // The one post after the refusal is the hiding's keepalive one, not the retry at the end of the wait.
    assert.equal(await page.evaluate(() => window.clearlot.analyticsPosts), before + 1);
    assert.equal(await page.evaluate(() => window.clearlot.keepalivePosts), 1);
  });

  test('closed, the page\'s last records still reach the collector', async (t) => {
    await refusedThenLeave(t, (p) => p.close({ runBeforeUnload: true }));
  });
});
