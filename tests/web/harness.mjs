// What the browser tests share: the built page served from a folder of its
// own on 127.0.0.1, headless Chromium through playwright-core, the native
// headless game to compare with, and a page opened until its first frame.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const site = process.env.CLEARLOT_WEB_SITE || path.join(root, 'build-web/site');
export const native = process.env.CLEARLOT_NATIVE || path.join(root, 'build/clearlot');

// A phone (390×844 points at 3× density) and a tablet held sideways.
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// The same phone drawn at 1× density, for tests where the picture is not the
// point: software drawing is many times quicker there.
export const phoneAt1x = { ...phone, deviceScaleFactor: 1 };
export const tablet = { viewport: { width: 1180, height: 820 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// The files the build leaves in the site folder, compressed copies included.
export function siteFiles(from = site) {
  if (!fs.existsSync(path.join(from, 'sw.js'))) throw new Error(`${from}/sw.js is missing: build with scripts/web.sh --no-serve`);
  return fs.readdirSync(from).filter((name) => fs.statSync(path.join(from, name)).isFile());
}

// The page's files in a fresh folder, so that tests can put taps files
// beside the page without touching the build: linked, or copied for tests
// that change them.
export function makeSiteFolder({ copy = false, from = site } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'clearlot-web-'));
  for (const name of siteFiles(from)) {
    if (copy) fs.copyFileSync(path.join(from, name), path.join(dir, name));
    else fs.symlinkSync(path.join(from, name), path.join(dir, name));
  }
  return dir;
}

// The folder served as scripts/web.sh serves it (scripts/serve-web.py: the
// compressed copies with their Content-Encoding), on a free port of 127.0.0.1.
export async function serve(dir) {
  const server = spawn('python3', ['-u', path.join(root, 'scripts/serve-web.py'), dir, '--port', '0'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let problems = '';
  // CLEARLOT_SERVE_LOG=1: the server's request lines too, for a test that needs looking into.
  server.stderr.on('data', (chunk) => {
    problems += chunk;
    if (process.env.CLEARLOT_SERVE_LOG) process.stderr.write(chunk);
  });
  const url = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error('serve-web.py did not start: ' + seen + problems)), 10000);
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = /^(http:\/\/\S+\/)$/m.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    server.on('exit', (code) => reject(new Error(`serve-web.py exited with ${code}: ${seen}${problems}`)));
  });
  return { url, close: () => server.kill() };
}

// playwright adds --no-sandbox itself when running as root; these keep the
// browser from reaching out on its own.
export function launch() {
  return chromium.launch(launchOptions());
}

// A browser with a profile of its own in a fresh folder (not incognito, as
// launch()'s contexts are), as one context opened for `device`.
export function launchProfile(device) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'clearlot-profile-'));
  return chromium.launchPersistentContext(dir, { ...launchOptions(), ...device });
}

function launchOptions() {
  return {
    executablePath: process.env.CLEARLOT_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-domain-reliability',
      '--disable-sync',
      '--no-first-run',
      '--no-default-browser-check',
      '--metrics-recording-only',
      '--disable-features=Translate,OptimizationHints,MediaRouter,InterestFeedContentSuggestions',
      '--autoplay-policy=user-gesture-required',
    ],
  };
}

// Opens the page at `query` and waits for its first drawn frame (or its
// start-up failure). Console errors and page errors are collected in `problems`.
export async function openGame(context, baseUrl, query = '', { waitFor = 'frame' } = {}) {
  const page = await context.newPage();
  const problems = [];
  page.on('console', (msg) => {
    if (msg.type() === 'error') problems.push('console: ' + msg.text());
  });
  page.on('pageerror', (err) => problems.push('page error: ' + err.message));
  await page.goto(baseUrl + 'index.html' + query);
  await waitForStart(page, waitFor);
  return { page, problems };
}

export async function waitForStart(page, waitFor = 'frame') {
  if (waitFor === 'frame')
    await page.waitForFunction(() => window.clearlot && (window.clearlot.firstFrameMs !== null || window.clearlot.status === 'failed'), null, { timeout: 120000 });
  else
    await page.waitForFunction(() => window.clearlot && window.clearlot.status === 'failed', null, { timeout: 120000 });
}

// Waits for `condition(arg)` in the page; a game that stopped on an error ends the wait with it.
export async function waitInGame(page, condition, arg, timeout = 120000) {
  await page.waitForFunction(
    ({ body, arg }) => window.clearlot.status === 'failed' || new Function('arg', body)(arg),
    { body: `return (${condition.toString()})(arg);`, arg }, { timeout, polling: 50 });
  const error = await page.evaluate(() => window.clearlot.error);
  if (error) throw new Error('the game stopped: ' + error);
}

// Waits until the game's step counter reaches `frames`.
export function waitForFrame(page, frames, timeout = 120000) {
  return waitInGame(page, (n) => window.clearlot.frameCount() >= n, frames, timeout);
}

export function waitForEvent(page, pattern, timeout = 120000) {
  return waitInGame(page, (p) => window.clearlot.events.some((e) => e.includes(p)), pattern, timeout);
}

// Hides or shows the page as a phone does when the browser goes to the
// background: the document says so and tells its listeners.
export function setHidden(page, hidden) {
  return page.evaluate((on) => {
    Object.defineProperty(document, 'hidden', { value: on, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: on ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

export async function eventLog(page) {
  const lines = await page.evaluate(() => window.clearlot.events);
  return lines.map((l) => l + '\n').join('');
}

// The native headless game's event log (stdout) for the same run.
export function nativeLog(args, prefsFile) {
  return execFileSync(native, ['--headless', '--events', '--prefs', prefsFile, ...args], {
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
    maxBuffer: 64 << 20,
  });
}

export function tempFile(name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'clearlot-native-'));
  return path.join(dir, name);
}

// A stand-in OpenTelemetry collector on a free port of 127.0.0.1: it takes
// OTLP/HTTP JSON posts at /v1/logs (answering the browser's CORS preflight)
// and keeps the log records of every batch it accepted. The first
// `failFirst` posts are answered 503, as a collector that is briefly down.
export async function collector({ failFirst = 0 } = {}) {
  const accepted = [];
  const refused = [];
  const problems = [];
  let posts = 0;
  const server = http.createServer((req, res) => {
    res.setHeader('Access-Control-Allow-Origin', '*');
    if (req.method === 'OPTIONS') {
      res.setHeader('Access-Control-Allow-Methods', 'POST');
      res.setHeader('Access-Control-Allow-Headers', 'content-type');
      res.writeHead(204).end();
      return;
    }
    let body = '';
    req.setEncoding('utf8');
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      if (req.method !== 'POST' || req.url !== '/v1/logs') {
        problems.push(`${req.method} ${req.url}`);
        res.writeHead(404).end();
        return;
      }
      if (!/^application\/json\b/.test(req.headers['content-type'] || '')) problems.push('content type ' + req.headers['content-type']);
      if (posts++ < failFirst) {
        refused.push(body);
        res.writeHead(503).end();
        return;
      }
      try {
        accepted.push(JSON.parse(body));
      } catch (e) {
        problems.push('not JSON: ' + body.slice(0, 200));
      }
      res.writeHead(200, { 'Content-Type': 'application/json' }).end('{}');
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    accepted,
    refused,
    problems,
    // Every accepted log record, with its attributes as a plain object.
    records: () =>
      accepted.flatMap((req) =>
        req.resourceLogs.flatMap((rl) =>
          rl.scopeLogs.flatMap((sl) =>
            sl.logRecords.map((r) => ({ ...r, attrs: Object.fromEntries((r.attributes || []).map((a) => [a.key, a.value])) }))))),
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// A preference file in the game's stored form: the sorted document and its
// 64-bit FNV-1a-style check, as the game writes it.
export function prefsText(ints, strings = {}) {
  const sorted = (o) => Object.fromEntries(Object.keys(o).sort().map((k) => [k, o[k]]));
  const body = JSON.stringify({ format: 1, ints: sorted(ints), strings: sorted(strings) });
  let hash = 1469598103934665603n;  // the game's own starting value
  for (const byte of Buffer.from(body, 'utf8')) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return JSON.stringify({ check: hash.toString(16).padStart(16, '0'), format: 1, ints: sorted(ints), strings: sorted(strings) });
}

// How many light pages (see web.test.mjs) the tests keep open at once: each
// draws in software on several threads, so about one a three cores (at most
// 4, at least 1); CLEARLOT_WEB_JOBS=N says otherwise.
export const jobs = Number(process.env.CLEARLOT_WEB_JOBS) > 0 ? Number(process.env.CLEARLOT_WEB_JOBS)
  : Math.max(1, Math.min(4, Math.floor(os.availableParallelism() / 3)));

export function limiter(n) {
  let active = 0;
  const waiting = [];
  return {
    async acquire() {
      if (active < n) {
        active++;
        return;
      }
      await new Promise((resolve) => waiting.push(resolve));
    },
    release() {
      const next = waiting.shift();
      if (next) next();
      else active--;
    },
  };
}
