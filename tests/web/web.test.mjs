// The browser front end played in headless Chromium: a phone of 390×844
// points at 3× density with touch, and a tablet held sideways. Needs the page
// (scripts/web.sh --no-serve) and the native program (build/clearlot), which
// the same seed and taps must match byte for byte.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as h from './harness.mjs';
// The page as an installed app: offline, a new build, no storage, compressed serving.
import './app.mjs';

// Level 1 and the solver's winning line for it with seed 1: each tap once the
// board has come to rest (from `clearlot --headless --autoplay --scene 2`).
const level1 = { scene: 2, seed: 1 };
// Software drawing at 3× density may manage one frame a second on a busy
// machine; the long plays run on the page's virtual clock instead (the same
// game, many steps a frame).
const fast = '&stepsPerFrame=60';
const level1Line = [
  [0.5, 'Level/Lot/A'],
  [4.5, 'Level/Lot/B'],
  [8.8, 'Level/Lot/C'],
  [13.2, 'Level/Lot/D'],
];

let server, browser, siteDir;

// Tests that share nothing but the browser run side by side, each in a
// context (cookies, storage) of its own. Pages drawn at the phone's 3×
// density are slow to draw in software and some of their tests time real
// seconds, so they take turns; the light ones (1×, or ending before the first
// frame) run beside them, up to h.jobs at a time. A context goes when its
// test ends, passed or not.
const heavyPages = h.limiter(1);
const lightPages = h.limiter(h.jobs);
async function newContext(t, device, { light = device.deviceScaleFactor <= 1 } = {}) {
  const pages = light ? lightPages : heavyPages;
  await pages.acquire();
  let context;
  try {
    context = await browser.newContext(device);
  } catch (e) {
    pages.release();
    throw e;
  }
  let released = false;
  const release = () => {
    if (!released) {
      released = true;
      pages.release();
    }
  };
  context.on('close', release);
  t.after(async () => {
    await context.close().catch(() => {});
    release();
  });
  return context;
}

before(async () => {
  siteDir = h.makeSiteFolder();
  server = await h.serve(siteDir);
  browser = await h.launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

describe('clearlot in headless Chromium', { concurrency: true }, () => {
  describe('on a phone', { concurrency: true }, () => {
    test('the page loads without a console error and fills the screen at the device density', async (t) => {
      const context = await newContext(t, h.phone);
      const size = async (page) => page.evaluate(() => {
        const c = document.getElementById('canvas');
        return [c.width, c.height, document.documentElement.scrollHeight, document.documentElement.scrollWidth];
      });
      const { page, problems } = await h.openGame(context, server.url, `?scene=${level1.scene}&density=device`);
      assert.equal(await page.evaluate(() => window.clearlot.status), 'running');
      assert.deepEqual(await size(page), [390 * 3, 844 * 3, 844, 390], 'canvas pixels, then the page not scrolling');
      assert.equal(await page.evaluate(() => document.getElementById('loading').classList.contains('done')), true);
      await h.waitForFrame(page, 30);
      assert.deepEqual(problems, []);
      // Without the parameter: the device's density on a graphics chip, one
      // pixel per CSS pixel where the processor draws.
      const plain = await h.openGame(context, server.url, `?scene=${level1.scene}`);
      const software = await plain.page.evaluate(() => window.clearlot.softwareDrawing());
      const ratio = software ? 1 : 3;
      assert.deepEqual(await size(plain.page), [390 * ratio, 844 * ratio, 844, 390], `software drawing: ${software}`);
      assert.deepEqual(plain.problems, []);
      await context.close();
    });

    test('scripted taps give the native headless event log byte for byte', async (t) => {
      const taps = level1Line.map(([t, target]) => `${t} ${target}`).join('\n') + '\n';
      fs.writeFileSync(path.join(siteDir, 'level1.taps'), taps);
      const until = 19;
      const context = await newContext(t, h.phone);
      const { page, problems } = await h.openGame(
        context, server.url, `?seed=${level1.seed}&scene=${level1.scene}&taps=level1.taps&until=${until}&events${fast}`);
      await h.waitForFrame(page, until * 120);
      const web = await h.eventLog(page);
      const tapsFile = h.tempFile('level1.taps');
      fs.writeFileSync(tapsFile, taps);
      const native = h.nativeLog(['--seed', String(level1.seed), '--scene', String(level1.scene), '--taps', tapsFile,
        '--until', String(until)], h.tempFile('prefs.json'));
      assert.match(native, /"event":"level_won"/, 'the line wins natively');
      assert.equal(web, native);
      assert.deepEqual(problems, []);
      await context.close();
    });

    test('a level won by touching the vehicles replays natively to the same log; sound, haptics and progress follow', async (t) => {
      const context = await newContext(t, h.phone);
      let { page, problems } = await h.openGame(context, server.url, `?seed=${level1.seed}&scene=${level1.scene}&events${fast}`);
      assert.equal(await page.evaluate(() => window.clearlot.audioState()), 'none', 'no sound before a touch');
      for (const [t, target] of level1Line) {
        await h.waitInGame(page, (s) => window.clearlot.gameTime() >= s, t);
        const point = await page.evaluate((p) => window.clearlot.touchPoint(p), target);
        assert.ok(point, `${target} can be touched`);
        await page.touchscreen.tap(point.x, point.y);
      }
      await h.waitForEvent(page, '"event":"level_won"');
      await page.evaluate(() => window.clearlot.hold(true));
      const steps = await page.evaluate(() => window.clearlot.frameCount());
      const web = await h.eventLog(page);

      // One touch, one tap, each reaching the vehicle under the finger.
      const tapped = web.split('\n').filter((l) => l.includes('"event":"tap"')).map((l) => JSON.parse(l).target);
      assert.deepEqual(tapped, level1Line.map(([, target]) => target));
      assert.equal(await page.evaluate(() => window.clearlot.audioState()), 'running', 'the first touch unlocked sound');
      const haptics = await page.evaluate(() => window.clearlot.haptics);
      assert.ok(haptics.pulses >= level1Line.length, `a pulse per tapped vehicle (${haptics.pulses})`);
      assert.equal(haptics.lastMs, 40);

      const recorded = h.tempFile('recorded.taps');
      fs.writeFileSync(recorded, await page.evaluate(() => window.clearlot.recordedTaps()));
      const native = h.nativeLog(['--seed', String(level1.seed), '--scene', String(level1.scene), '--taps', recorded,
        '--until', String(steps / 120)], h.tempFile('prefs.json'));
      assert.equal(web, native);

      // The win stored level 2 in IndexedDB; a reload starts there.
      await page.waitForFunction(() => window.clearlot.persisted > 0 && /"LVLPRGRS":2\b/.test(window.clearlot.storedPrefs() || ''),
        null, { timeout: 20000 });
      const stored = await page.evaluate(() => window.clearlot.storedPrefs());
      assert.deepEqual(problems, []);
      await page.close();
      ({ page, problems } = await h.openGame(context, server.url, '?events'));
      assert.equal(await page.evaluate(() => window.clearlot.storedPrefs()), stored);
      await h.waitForEvent(page, '"event":"scene_loaded","index":3');
      assert.deepEqual(problems, []);
      await context.close();
    });

    test('turning the phone lays the game out again', async (t) => {
      const context = await newContext(t, h.phone);
      const { page, problems } = await h.openGame(context, server.url, `?scene=${level1.scene}&density=device`);
      const before = await page.evaluate(() => window.clearlot.screenPoint('Level/Lot/A'));
      await page.setViewportSize({ width: 844, height: 390 });
      await page.waitForFunction(() => document.getElementById('canvas').width === 844 * 3, null, { timeout: 10000 });
      const frames = await page.evaluate(() => window.clearlot.frameCount());
      await h.waitForFrame(page, frames + 10);
      assert.equal(await page.evaluate(() => document.getElementById('canvas').height), 390 * 3);
      const turned = await page.evaluate(() => window.clearlot.screenPoint('Level/Lot/A'));
      assert.ok(turned && turned.x >= 0 && turned.x <= 844 && turned.y >= 0 && turned.y <= 390, JSON.stringify(turned));
      assert.notDeepEqual(turned, before);
      assert.deepEqual(problems, []);
      await context.close();
    });

    test('a hidden page stops the game and its sound until it shows again', async (t) => {
      const context = await newContext(t, h.phone);
      const { page, problems } = await h.openGame(context, server.url, `?scene=${level1.scene}`);
      await page.touchscreen.tap(20, 20);  // unlocks sound
      await page.waitForFunction(() => window.clearlot.audioState() === 'running', null, { timeout: 10000 });
      await h.setHidden(page, true);
      const stoppedAt = await page.evaluate(() => window.clearlot.frameCount());
      await page.waitForTimeout(1000);
      assert.equal(await page.evaluate(() => window.clearlot.frameCount()), stoppedAt);
      assert.equal(await page.evaluate(() => window.clearlot.visible), false);
      await page.waitForFunction(() => window.clearlot.audioState() === 'suspended', null, { timeout: 10000 });
      await h.setHidden(page, false);
      await h.waitForFrame(page, stoppedAt + 30);
      await page.waitForFunction(() => window.clearlot.audioState() === 'running', null, { timeout: 10000 });
      assert.deepEqual(problems, []);
      await context.close();
    });

    test('a screenshot for the README', async (t) => {
      const context = await newContext(t, h.phone);
      const { page, problems } = await h.openGame(context, server.url, `?seed=${level1.seed}&scene=${level1.scene}`);
      await h.waitForFrame(page, 120 * 2.5);
      await page.evaluate(() => window.clearlot.hold(true));
      // The README's copy is rewritten only when asked for, so that a test
      // run leaves the checkout as it found it.
      const file = process.env.CLEARLOT_UPDATE_SCREENSHOTS
        ? path.join(h.root, 'docs/screenshots/web-phone-390x844.png')
        : path.join(path.dirname(h.site), 'web-phone-390x844.png');
      const png = await page.screenshot({ path: file });
      // A blank or one-colour page packs into a few kilobytes; a drawn level does not.
      assert.ok(png.length > 60000, `${png.length} bytes`);
      assert.deepEqual(problems, []);
      await context.close();
    });
  });

  describe('on a tablet held sideways', { concurrency: true }, () => {
    test('the level fills the screen and a touch taps the vehicle under it', async (t) => {
      const context = await newContext(t, h.tablet);
      const { page, problems } = await h.openGame(context, server.url, `?scene=${level1.scene}&events&density=device`);
      const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
      assert.deepEqual(size, [1180 * 2, 820 * 2]);
      await page.waitForFunction(() => window.clearlot.gameTime() >= 0.5, null, { timeout: 60000, polling: 50 });
      const point = await page.evaluate(() => window.clearlot.touchPoint('Level/Lot/A'));
      await page.touchscreen.tap(point.x, point.y);
      await h.waitForEvent(page, '"event":"vehicle_tapped","vehicle":"Level/Lot/A"');
      const taps = (await h.eventLog(page)).split('\n').filter((l) => l.includes('"event":"tap"'));
      assert.equal(taps.length, 1, taps.join('\n'));
      assert.deepEqual(problems, []);
      await context.close();
    });
  });

  describe('the app in the background', { concurrency: true }, () => {
    test('a hidden page puts the app in the background and back; a rewarded ad and the banner wait for it, and the game replays natively', async (t) => {
      const context = await newContext(t, h.phoneAt1x);
      // A slow virtual clock, so that the ad's 5 s are many frames long.
      // From the launch scene, which starts the ad networks.
      const { page, problems } = await h.openGame(context, server.url, `?seed=${level1.seed}&events&stepsPerFrame=12`);
      assert.equal(await page.evaluate(() => window.clearlot.appState()), 'Foreground');
      const touchUi = async (path) => {
        await h.waitInGame(page, (p) => { const r = window.clearlot.uiRect(p); return r && r.shown; }, path);
        const r = await page.evaluate((p) => window.clearlot.uiRect(p), path);
        await page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
      };
      await h.waitForEvent(page, '"event":"ad_loaded","format":"banner"');
      await touchUi('ShopButton');
      await touchUi('WatchVideoButton');
      await h.waitForEvent(page, '"event":"ad_shown","format":"rewarded"');

      await h.setHidden(page, true);
      assert.equal(await page.evaluate(() => window.clearlot.appState()), 'Background');
      const stoppedAt = await page.evaluate(() => window.clearlot.frameCount());
      // Put away in the back-forward cache as well: still one trip to the background.
      await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true })));
      await page.waitForTimeout(1000);
      assert.equal(await page.evaluate(() => window.clearlot.frameCount()), stoppedAt, 'no step while hidden');
      assert.equal(await page.evaluate(() => window.clearlot.appState()), 'Background');
      await h.setHidden(page, false);
      assert.equal(await page.evaluate(() => window.clearlot.appState()), 'Background', 'still in the cache');
      await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true })));
      assert.equal(await page.evaluate(() => window.clearlot.appState()), 'Foreground');

      assert.equal(await page.evaluate(() => window.clearlot.uiRect('AdOverlay').shown), true, 'the ad waited');
      await touchUi('AdCloseButton');
      await h.waitForEvent(page, '"event":"ad_paid"');
      await page.evaluate(() => window.clearlot.hold(true));
      const steps = await page.evaluate(() => window.clearlot.frameCount());
      const web = await h.eventLog(page);
      assert.equal(web.split('\n').filter((l) => l.includes('"event":"ad_paid"')).length, 1, 'paid once');
      assert.equal(await page.evaluate(() => window.clearlot.uiRect('AdBanner').shown), true, 'the banner is still up');

      // The trip to the background changed nothing of the game: the recorded
      // touches replay natively to the same log.
      const recorded = h.tempFile('recorded.taps');
      fs.writeFileSync(recorded, await page.evaluate(() => window.clearlot.recordedTaps()));
      const native = h.nativeLog(['--seed', String(level1.seed), '--taps', recorded, '--until', String(steps / 120)],
        h.tempFile('prefs.json'));
      assert.equal(web, native);
      assert.deepEqual(problems, []);
      await context.close();
    });
  });

  describe('the safe area', { concurrency: true }, () => {
    // A notched phone: 47 points at the top, a 34-point home bar at the bottom.
    const notch = { top: 47, right: 0, bottom: 34, left: 0 };
    const hud = 'LevelLabel';
    const rectIn = async (page) => {
      await h.waitInGame(page, (p) => { const r = window.clearlot.uiRect(p); return r && r.shown; }, hud);
      return page.evaluate((p) => window.clearlot.uiRect(p), hud);
    };

    test('the screen\'s insets, measured by the page, keep the controls out of the notch, also after turning the phone', async (t) => {
      const context = await newContext(t, h.phoneAt1x);
      const { page, problems } = await h.openGame(context, server.url, `?scene=${level1.scene}`);
      const plain = await rectIn(page);
      assert.ok(plain.y < notch.top, `without a notch the label sits at the top (${plain.y})`);
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: notch });
      await h.waitInGame(page, (top) => window.clearlot.safeArea().top === top, notch.top);
      await h.waitInGame(page, ([p, top]) => window.clearlot.uiRect(p).y >= top, [hud, notch.top]);
      await page.setViewportSize({ width: 844, height: 390 });
      await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 0, right: 47, bottom: 21, left: 47 } });
      await h.waitInGame(page, ([p, left]) => { const r = window.clearlot.uiRect(p); return r.x >= left && r.x + r.w <= 844 - left; },
        [hud, 47]);
      assert.deepEqual(problems, []);
      await context.close();
    });

    test('?safeInsets stands in for the screen\'s; a bad one ends with one line', async (t) => {
      const context = await newContext(t, h.phoneAt1x);
      const { page, problems } = await h.openGame(context, server.url,
        `?scene=${level1.scene}&safeInsets=${notch.top},${notch.right},${notch.bottom},${notch.left}`);
      const r = await rectIn(page);
      assert.ok(r.y >= notch.top, `the label below the notch (${r.y})`);
      assert.deepEqual(problems, []);
      await page.close();
      const bad = await h.openGame(context, server.url, '?safeInsets=10,20', { waitFor: 'failure' });
      assert.equal(await bad.page.evaluate(() => window.clearlot.exitStatus), 2);
      assert.equal(await bad.page.evaluate(() => window.clearlot.error),
        'clearlot: ?safeInsets=10,20: expected four CSS pixel sizes, top,right,bottom,left');
      await context.close();
    });
  });

  describe('analytics', { concurrency: true }, () => {
    test('records reach the collector once each as OTLP JSON, after a refused try too', async (t) => {
      const collector = await h.collector({ failFirst: 1 });
      const context = await newContext(t, h.phoneAt1x);
      // From the launch scene, whose reporter switches collection on.
      const { page, problems } = await h.openGame(context, server.url,
        `?analytics=${encodeURIComponent(collector.url)}${fast}`);
      // The level's start event, sent 2 s of game time after the first frame, then tried again after the refusal.
      await h.waitInGame(page, () => window.clearlot.gameTime() >= 3);
      const deadline = Date.now() + 60000;
      while (!collector.records().some((r) => r.eventName === 'level_1started' && r.attrs['clearlot.kind'].stringValue === 'event')) {
        assert.ok(Date.now() < deadline, 'the level start event arrived');
        await new Promise((r) => setTimeout(r, 100));
      }
      assert.equal(collector.refused.length, 1);
      assert.deepEqual(collector.problems, []);
      const records = collector.records();
      const sequences = records.map((r) => r.attrs['clearlot.sequence'].intValue);
      assert.equal(new Set(sequences).size, sequences.length, 'no record twice: ' + sequences.join(','));
      const resource = Object.fromEntries(collector.accepted[0].resourceLogs[0].resource.attributes.map((a) => [a.key, a.value.stringValue]));
      assert.equal(resource['service.name'], 'clearlot');
      const event = records.find((r) => r.attrs['clearlot.kind'].stringValue === 'event');
      assert.equal(event.attrs['clearlot.parameter.name'].stringValue, 'level_1started');
      assert.equal(event.attrs['clearlot.parameter.value'].stringValue, 'started');
      assert.match(event.timeUnixNano, /^[1-9][0-9]{15,}$/);
      // Delivered records leave the queue in IndexedDB.
      await page.waitForFunction(() => FS.readFile('/prefs/analytics-queue.jsonl', { encoding: 'utf8' }).trim() === '', null, { timeout: 20000 });
      // The browser's own line for the refused post is the one console error.
      assert.deepEqual(problems, ['console: Failed to load resource: the server responded with a status of 503 (Service Unavailable)']);
      await context.close();
      await collector.close();
    });

    test('with the player\'s switch off nothing is sent and the queue is deleted', async (t) => {
      const collector = await h.collector();
      const context = await newContext(t, h.phoneAt1x);
      const query = `?analytics=${encodeURIComponent(collector.url)}${fast}`;
      // The switch as the game stores it, written into IndexedDB before the visit.
      let { page } = await h.openGame(context, server.url, `?scene=${level1.scene}`);
      await page.evaluate(() => window.clearlot.hold(true));
      const stored = JSON.parse((await page.evaluate(() => window.clearlot.storedPrefs())) || '{"ints":{},"strings":{}}');
      const prefs = h.prefsText({ ...stored.ints, AnalyticsEnabled: 0 }, stored.strings);
      await page.evaluate((text) => {
        // A record an earlier visit left unsent.
        FS.writeFile('/prefs/analytics-queue.jsonl', '{"kind":"event","name":"left_over"}\n');
        FS.writeFile('/prefs/prefs.json', text);
        return new Promise((resolve, reject) => FS.syncfs(false, (e) => (e ? reject(e) : resolve())));
      }, prefs);
      await page.close();
      let problems;
      ({ page, problems } = await h.openGame(context, server.url, query));
      await h.waitInGame(page, () => window.clearlot.gameTime() >= 4);
      assert.match(await page.evaluate(() => window.clearlot.storedPrefs()), /"AnalyticsEnabled":0\b/, 'the game took the file');
      // Past the moment collection starts and a batch would have been gathered and sent.
      await page.waitForTimeout(2500);
      assert.equal(await page.evaluate(() => window.clearlot.analyticsPosts), 0);
      assert.equal(collector.accepted.length + collector.refused.length, 0);
      assert.equal(await page.evaluate(() => { try { FS.stat('/prefs/analytics-queue.jsonl'); return true; } catch (e) { return false; } }), false);
      assert.deepEqual(problems, []);
      await context.close();
      await collector.close();
    });
  });

  // The page's line names the address's parameter where the native one names its option.
  describe('bad input', { concurrency: true }, () => {
    const cases = [
      { name: 'a scene the build list does not have', query: '?scene=999', nativeArgs: ['--scene', '999'] },
      { name: 'a seed that is not a number', query: '?seed=abc', nativeArgs: ['--seed', 'abc'] },
      { name: 'a taps file that is not there', query: '?taps=missing.taps', line: /^clearlot: \?taps=missing\.taps: cannot fetch it \(HTTP 404\)$/ },
      { name: 'a taps file on another site', query: '?taps=http://example.invalid/x.taps', line: /^clearlot: \?taps=http:\/\/example\.invalid\/x\.taps: only a file beside the page/ },
      { name: 'a taps file that is not one', query: '?taps=bad.taps', file: ['bad.taps', '0.5\n'], line: /^clearlot: \?taps=bad\.taps:1: / },
      { name: 'a virtual clock out of range', query: '?stepsPerFrame=0', line: /^clearlot: \?stepsPerFrame=0: not a whole number from 1 to 1200$/ },
      { name: 'a density other than the device\'s', query: '?density=2', line: /^clearlot: \?density=2: only \?density=device / },
      { name: 'an analytics collector reached in the clear over the network', query: '?analytics=http://collector.example.com',
        nativeArgs: ['--analytics-url', 'http://collector.example.com'] },
    ];
    const inPageTerms = (line, [option, value]) =>
      line.replace(`clearlot: ${option} ${value}: `, `clearlot: ?${option === '--analytics-url' ? 'analytics' : option.slice(2)}=${value}: `);
    for (const c of cases) {
      test(`${c.name} ends with one line and status 2`, async (t) => {
        if (c.file) fs.writeFileSync(path.join(siteDir, c.file[0]), c.file[1]);
        const context = await newContext(t, h.phone, { light: true });
        const { page } = await h.openGame(context, server.url, c.query, { waitFor: 'failure' });
        const state = await page.evaluate(() => ({ error: window.clearlot.error, exitStatus: window.clearlot.exitStatus,
          shown: document.getElementById('status').textContent }));
        assert.equal(state.exitStatus, 2);
        assert.equal(state.shown, state.error, 'the line is on the page');
        if (c.nativeArgs) {
          // The same line the native program gives.
          let nativeLine = '';
          try {
            h.nativeLog(c.nativeArgs, h.tempFile('prefs.json'));
          } catch (e) {
            assert.equal(e.status, 2);
            nativeLine = e.stderr.trim();
          }
          assert.match(nativeLine, new RegExp(`^clearlot: ${c.nativeArgs[0]} `));
          assert.equal(state.error, inPageTerms(nativeLine, c.nativeArgs));
        } else {
          assert.match(state.error, c.line);
        }
        await context.close();
      });
    }
  });
});
