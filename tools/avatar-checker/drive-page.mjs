// Drives the checker's page in Debian's headless Chromium through puppeteer-core (tools/node_modules;
// no browser of its own is downloaded).
//   node drive-page.mjs test CHECKER CATALOGUE_DIR
//       starts CHECKER on CATALOGUE_DIR, presses "Hair" and one of its units and waits for the
//       Complete line and a changed live picture, then presses test situation 00 and waits for
//       Complete InitAssetBundle followed by Complete LoadAvatarModel. Exits 1 on the first failure.
//   node drive-page.mjs screenshot CHECKER CATALOGUE_DIR OUT.png
//       the page with the avatar loaded and a hair pressed, as a PNG.
// Exits 77 when there is no Chromium (CHROMIUM, default /usr/bin/chromium).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

const [mode, checkerPath, catalogue, out] = process.argv.slice(2);
if (!['test', 'screenshot'].includes(mode) || !checkerPath || !catalogue || (mode === 'screenshot' && !out)) {
  console.error('usage: drive-page.mjs test|screenshot CHECKER CATALOGUE_DIR [OUT.png]');
  process.exit(2);
}
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(chromium)) {
  console.log(`drive-page: no Chromium at ${chromium}; skipped`);
  process.exit(77);
}
const puppeteer = createRequire(new URL('../package.json', import.meta.url))('puppeteer-core');

const wait = 30000;  // generous: waits end on page state, this only bounds a hang
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'avs-page-'));
fs.writeFileSync(path.join(work, 'settings.json'), JSON.stringify({ cacheFolder: path.join(work, 'cache') }));
let checkerLog = '';
let browser = null;
const checker = spawn(checkerPath, ['--settings', path.join(work, 'settings.json'), '--port', '0', catalogue],
                      { stdio: ['ignore', 'ignore', 'pipe'] });
checker.stderr.on('data', (d) => { checkerLog += d; });
process.on('exit', () => checker.kill('SIGTERM'));  // never leave the checker running
const pageErrors = [];

function step(text) { console.log(`drive-page: ${text}`); }

async function address() {
  const deadline = Date.now() + wait;
  for (;;) {
    const m = /avatar-checker: (http:\/\/127\.0\.0\.1:\d+\/)/.exec(checkerLog);
    if (m) return m[1];
    if (checker.exitCode !== null) throw new Error(`avatar-checker exited with ${checker.exitCode}`);
    if (Date.now() > deadline) throw new Error('avatar-checker printed no address');
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The lines on the page that start with `prefix`, after the first `after` lines.
function linesFrom(page, prefix, after = 0) {
  return page.$$eval('#lines div', (ds, prefix, after) =>
    ds.slice(after).filter((d) => d.textContent.startsWith(prefix)).length, prefix, after);
}
async function waitLine(page, prefix, after = 0) {
  await page.waitForFunction((prefix, after) =>
    [...document.querySelectorAll('#lines div')].slice(after).some((d) => d.textContent.startsWith(prefix)),
  { timeout: wait, polling: 100 }, prefix, after);
  // The index of that line, for "then" orders.
  return page.$$eval('#lines div', (ds, prefix, after) =>
    after + ds.slice(after).findIndex((d) => d.textContent.startsWith(prefix)), prefix, after);
}
function lineCount(page) { return page.$$eval('#lines div', (ds) => ds.length); }

// Presses a kind's button and then the unit whose text contains `text`.
async function press(page, kind, text) {
  await page.waitForSelector(`#types button[data-kind="${kind}"]:not([disabled])`, { timeout: wait });
  await page.click(`#types button[data-kind="${kind}"]`);
  const selector = await page.waitForFunction((text) => {
    const b = [...document.querySelectorAll('#units button')].find((b) => b.textContent.includes(text) && !b.disabled);
    return b ? `#units button[data-unit="${b.dataset.unit}"]` : null;
  }, { timeout: wait }, text);
  await page.click(await selector.jsonValue());
}

// Keeps the live picture's pixels in the page (window.baseline) to compare later pictures with.
function keepPicture(page) {
  return page.evaluate(() => {
    const img = document.getElementById('picture');
    const c = document.createElement('canvas');
    c.width = img.naturalWidth; c.height = img.naturalHeight;
    const g = c.getContext('2d', { willReadFrequently: true });
    g.drawImage(img, 0, 0);
    window.pixels = () => { g.drawImage(img, 0, 0); return g.getImageData(0, 0, c.width, c.height).data; };
    window.baseline = window.pixels().slice();
    window.baselinePictures = window.pictures();
    let lit = 0;
    for (let i = 0; i < window.baseline.length; i += 4) lit += window.baseline[i] + window.baseline[i + 1] > 0 ? 1 : 0;
    return { width: c.width, height: c.height, lit };
  });
}
// Waits for a picture newer than the kept one whose pixels differ from it; the count that differ.
async function waitChangedPicture(page) {
  const changed = await page.waitForFunction(() => {
    if (window.pictures() < window.baselinePictures + 2) return 0;
    const now = window.pixels();
    let n = 0;
    for (let i = 0; i < now.length; i += 4)
      if (Math.abs(now[i] - window.baseline[i]) + Math.abs(now[i + 1] - window.baseline[i + 1]) +
          Math.abs(now[i + 2] - window.baseline[i + 2]) > 24) ++n;
    return n > 200 ? n : 0;
  }, { timeout: wait, polling: 100 });
  return changed.jsonValue();
}

async function main() {
  const url = await address();
  step(`checker at ${url}`);
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: path.join(work, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-dev-shm-usage', '--no-first-run', '--no-default-browser-check', '--disable-extensions',
           '--mute-audio'],
  });
  const page = await browser.newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.setViewport({ width: 1440, height: 900 });
  await page.goto(url, { waitUntil: 'domcontentloaded', timeout: wait });
  // Started up: the default avatar is in, and the page shows pictures.
  await waitLine(page, 'Complete;AvatarSceneManager;LoadAvatarModel;');
  await page.waitForFunction(() => window.pictures && window.pictures() >= 2, { timeout: wait });
  step('default avatar loaded, live picture running');

  const before = await keepPicture(page);
  if (before.lit < 1000) throw new Error(`the live picture is blank (${before.lit} lit pixels)`);
  const n = await lineCount(page);
  await press(page, 'Hair', 'hair_f_0002');
  await waitLine(page, 'Complete;AvatarSceneManager;UpdateAllParts;Hair,hair_f_0002', n);
  const changed = await waitChangedPicture(page);
  step(`Hair pressed: Complete line shown, ${changed} of ${before.width * before.height} pixels changed`);

  if (mode === 'screenshot') {
    await page.waitForFunction((p) => window.pictures() >= p + 2, { timeout: wait }, await page.evaluate(() => window.pictures()));
    await page.screenshot({ path: out });
    step(`screenshot in ${out}`);
    return;
  }

  const m = await lineCount(page);
  await press(page, 'DevSituations', '00.00. Clear');
  const init = await waitLine(page, 'Complete;AvatarSceneManager;InitAssetBundle;', m);
  const load = await waitLine(page, 'Complete;AvatarSceneManager;LoadAvatarModel;', init + 1);
  step(`situation 00: Complete InitAssetBundle (line ${init}), then Complete LoadAvatarModel (line ${load})`);
  if ((await linesFrom(page, 'Error;', n)) > 0) throw new Error('an Error callback line after the presses');
  if (pageErrors.length) throw new Error(`page script errors: ${pageErrors.join('; ')}`);
}

let status = 0;
try {
  await main();
  step('passed');
} catch (e) {
  status = 1;
  console.error(`drive-page: FAILED: ${e.message}`);
  console.error(`drive-page: the checker's log, last lines:\n${checkerLog.split('\n').slice(-40).join('\n')}`);
} finally {
  if (browser) await browser.close().catch(() => {});
  checker.kill('SIGTERM');
  await new Promise((r) => (checker.exitCode !== null ? r() : checker.on('exit', r)));
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(status);
