// web_bench: the web site as a browser meets it, in headless Chromium.
//
//   node bench/web_bench.mjs SITE_DIR MODULES_DIR PICPNG
//
// SITE_DIR is build/web/site, MODULES_DIR the folder npm installed puppeteer-core into
// (build/web-tests), PICPNG tools/picpng (the opening picture to look for). Prints one table of
// figures with their goals; exits 1 when a goal is missed.
//
// - site bytes: every file of the site gzip-compressed (level 9), as the server sends them;
// - navigation to the opening picture: from the page's navigation start to the canvas frame
//   that first shows the opening picture exactly (frames are recorded as the page draws them
//   and compared afterwards, so the comparison costs the page nothing);
//   and the same less the reader's own 160 ms wipe of the DOS prompt, beside a plain page that
//   shows the same picture as a PNG from the same server (navigation to the decoded image);
// - slow link: with 400 ms before each answer and 50 KB/s, navigation to the moment the
//   loading indicator shows;
// - key to canvas: from a key's keydown event to the next frame drawn, at the menu;
// - idle CPU: the CPU time of all of Chromium's processes while the page waits at the menu,
//   beside the same browser showing a blank page, over the same span;
// - hidden: the timers that wake the page while it waits at the menu with another tab in
//   front (nothing there waits on a deadline).
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve } from '../scripts/serve.mjs';

const [site, modules, picpng] = process.argv.slice(2);
if (!site || !modules || !picpng) {
  console.error('usage: web_bench.mjs SITE_DIR MODULES_DIR PICPNG');
  process.exit(2);
}
const require = createRequire(join(resolve(modules), 'package.json'));
const puppeteer = (await import(require.resolve('puppeteer-core'))).default;
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const IDLE_MS = 5000;
const SETTLE_MS = 3000;
const KEYS = 20;

const scratch = mkdtempSync(join(tmpdir(), 'zib-web-bench-'));
const rows = [];
let missed = false;
function row(what, value, goal, ok) {
  rows.push([what, value, goal ?? '', ok === undefined ? '' : ok ? 'ok' : 'MISSED']);
  if (ok === false) missed = true;
}

// 1. The site's bytes as sent with gzip.
let total = 0;
let raw = 0;
for (const file of readdirSync(site)) {
  if (!statSync(join(site, file)).isFile()) continue;
  const bytes = readFileSync(join(site, file));
  raw += bytes.length;
  total += gzipSync(bytes, { level: 9 }).length;
}
row('site bytes, gzip (all files)', `${(total / 1024).toFixed(0)} KiB (${(raw / 1024).toFixed(0)} KiB plain)`,
    '< 1 MB', total < 1024 * 1024);

// Chromium's processes: the browser and everything it started, CPU seconds so far.
function cpuSeconds(pid) {
  const ticks = 100;  // USER_HZ on Linux
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      children.set(Number(entry), { parent: Number(fields[1]), cpu: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  let sum = 0;
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop();
    const info = children.get(p);
    if (info) sum += info.cpu;
    for (const [child, c] of children) if (c.parent === p) stack.push(child);
  }
  return sum / ticks;
}

async function launch() {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // --expose-gc: the bench collects its own garbage (its copies of frames) before it
    // measures the page's idle CPU.
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run', '--mute-audio',
           '--js-flags=--expose-gc'],
  });
}

// The page's frames: each putImageData with its time and a copy of the pixels, and the time
// of every keydown.
function recordFrames() {
  window.benchFrames = [];
  window.benchKeys = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    window.benchFrames.push({ at: performance.now(), width: image.width, height: image.height,
                              pixels: window.benchKeep ? new Uint8ClampedArray(image.data) : null });
    return put.call(this, image, ...rest);
  };
  window.benchKeep = true;
  window.addEventListener('keydown', () => window.benchKeys.push(performance.now()), true);
}

// The site and, beside it, a plain page showing the opening picture as a PNG at the canvas's
// size: what a browser takes to show that picture with no program at all.
const served = join(scratch, 'site');
cpSync(site, served, { recursive: true });
const opening = join(scratch, 'opening.png');
execFileSync(picpng, ['A', '1', opening]);
cpSync(opening, join(served, 'plain.png'));
writeFileSync(join(served, 'plain.html'), `<!doctype html><meta charset="utf-8"><title>plain</title>
<body style="margin:0;background:#000"><img id="plain" src="plain.png" width="640" height="400"
style="image-rendering:pixelated;width:975px;height:731px">`);
const server = await serve(served);
const url = `http://127.0.0.1:${server.address().port}/`;
const WIPE_MS = 160;  // the reader's wipe of the DOS prompt before the opening picture

try {
  // 2. Navigation to the opening picture, median of 5 fresh browsers.
  const times = [];
  let page;
  let browser;
  for (let run = 0; run < 5; run++) {
    if (browser) await browser.close();
    browser = await launch();
    page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 768 });
    await page.evaluateOnNewDocument(recordFrames);
    await page.goto(url);
    const png = readFileSync(opening).toString('base64');
    const at = await page.waitForFunction(async (png) => {
      if (!window.benchCompare) {
        const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                               { colorSpaceConversion: 'none' });
        const context = new OffscreenCanvas(320, 200).getContext('2d');
        context.drawImage(bitmap, 0, 0);
        const want = context.getImageData(0, 0, 320, 200).data;
        window.benchCompare = (frame) => {
          if (frame.width !== 640 || !frame.pixels) return false;
          for (let y = 0; y < 400; y += 2)
            for (let x = 0; x < 640; x += 2) {
              const h = (y * 640 + x) * 4;
              const w = ((y >> 1) * 320 + (x >> 1)) * 4;
              if (frame.pixels[h] !== want[w] || frame.pixels[h + 1] !== want[w + 1] ||
                  frame.pixels[h + 2] !== want[w + 2]) return false;
            }
          return true;
        };
      }
      const hit = window.benchFrames.find((f) => window.benchCompare(f));
      if (!hit) return false;
      const first = window.benchFrames[0]?.at ?? 0;
      return { at: hit.at, first, frames: window.benchFrames.length };
    }, { timeout: 30000, polling: 50 }, png);
    const found = await at.jsonValue();
    times.push(found);
  }
  times.sort((a, b) => a.at - b.at);
  const median = times[2];
  row('navigation to opening picture (median of 5)', `${median.at.toFixed(0)} ms`, '< 500 ms', median.at < 500);
  row('  navigation to first frame (the DOS prompt)', `${median.first.toFixed(0)} ms`);

  // The plain page: navigation to the decoded PNG, median of 5 fresh browsers.
  const plain = [];
  for (let run = 0; run < 5; run++) {
    const other = await launch();
    const p = await other.newPage();
    await p.setViewport({ width: 1024, height: 768 });
    await p.goto(`${url}plain.html`);
    const at = await p.waitForFunction(async () => {
      const img = document.getElementById('plain');
      if (!img?.complete || !img.naturalWidth) return false;
      await img.decode();
      return performance.now();
    }, { timeout: 30000, polling: 'raf' });
    plain.push(await at.jsonValue());
    await other.close();
  }
  plain.sort((a, b) => a - b);
  const ratio = (median.at - WIPE_MS) / plain[2];
  row('  less the 160 ms wipe, beside the plain PNG page', `${(median.at - WIPE_MS).toFixed(0)} / ${plain[2].toFixed(0)} ms = ${ratio.toFixed(1)}x`,
      '<= 2x', ratio <= 2);

  // The slow link: navigation to the loading indicator, median of 3.
  const slow = await serve(served, 0, { slow: { latencyMs: 400, bytesPerSecond: 50 * 1024 } });
  const shown = [];
  for (let run = 0; run < 3; run++) {
    const other = await launch();
    const p = await other.newPage();
    await p.evaluateOnNewDocument(() => {
      const look = () => {
        const e = document.getElementById('loading');
        if (e && getComputedStyle(e).visibility === 'visible') window.loadingShown = performance.now();
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await p.goto(`http://127.0.0.1:${slow.address().port}/`, { waitUntil: 'domcontentloaded' });
    const at = await p.waitForFunction(() => window.loadingShown, { timeout: 30000, polling: 50 });
    shown.push(await at.jsonValue());
    await other.close();
  }
  slow.close();
  shown.sort((a, b) => a - b);
  row('slow link (400 ms, 50 KB/s): navigation to the indicator', `${shown[1].toFixed(0)} ms`, '< 1000 ms', shown[1] < 1000);

  // 3. Key to canvas at the menu: Right and Left in turn.
  await page.evaluate(() => { window.benchKeep = false; });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => {
    const t = window.zib.text();
    return t && String.fromCharCode(...Array.from(t, (c) => c & 0xff)).includes('Disclaimer');
  }, { timeout: 30000, polling: 50 });
  const latencies = [];
  for (let i = 0; i < KEYS; i++) {
    const before = await page.evaluate(() => window.benchFrames.length);
    await page.keyboard.press(i % 2 ? 'ArrowLeft' : 'ArrowRight');
    const latency = await page.waitForFunction((before) => {
      const frame = window.benchFrames[before];
      const key = window.benchKeys[window.benchKeys.length - 1];
      return frame && key !== undefined ? frame.at - key : false;
    }, { timeout: 10000, polling: 'raf' }, before);
    latencies.push(await latency.jsonValue());
    // Let the pop-up finish growing before the next key.
    await page.waitForFunction(() => {
      const t = window.zib.text();
      const s = String.fromCharCode(...Array.from(t, (c) => c & 0xff));
      return s.includes('Disclaimer') || s.includes('Games Outlook');
    }, { timeout: 10000, polling: 50 });
    await new Promise((r) => setTimeout(r, 300));
  }
  latencies.sort((a, b) => a - b);
  row('key to canvas at the menu (median / max of 20)',
      `${latencies[KEYS / 2].toFixed(1)} / ${latencies[KEYS - 1].toFixed(1)} ms`, '< 50 ms', latencies[KEYS - 1] < 50);

  // 4. Idle CPU at the menu beside a blank page (below). The frames recorded so far (copies of
  // the canvas) are let go and collected, and the browser is given the time to settle, so that
  // neither the collection of the bench's own garbage nor the browser's own work after a start
  // is counted as the page's wait. Measured before the page is hidden: for some seconds after a
  // tab comes back to the front the browser works on its own (up to a fifth of a core here).
  await page.evaluate(() => {
    window.benchFrames = [];
    window.gc?.();
  });
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  const pid = browser.process().pid;
  let start = cpuSeconds(pid);
  await new Promise((r) => setTimeout(r, IDLE_MS));
  const zib = (cpuSeconds(pid) - start) / (IDLE_MS / 1000);
  // 5. Hidden at the menu: the page's timers that fire while another tab is in front.
  await page.evaluate(() => {
    window.benchTimers = 0;
    const set = window.setTimeout;
    window.setTimeout = (f, ...rest) => set(() => { if (document.hidden) window.benchTimers++; f(); }, ...rest);
  });
  await new Promise((r) => setTimeout(r, 1000));  // the program's wait started before the count
  const front = await browser.newPage();
  await front.bringToFront();
  await new Promise((r) => setTimeout(r, IDLE_MS));
  const hidden = await page.evaluate(() => ({ hidden: document.hidden, timers: window.benchTimers }));
  await page.bringToFront();
  await front.close();
  row('timers waking the hidden page at the menu (5 s)', hidden.hidden ? String(hidden.timers) : 'not hidden',
      '0', hidden.hidden ? hidden.timers === 0 : undefined);

  await browser.close();
  browser = await launch();
  const blank = await browser.newPage();
  await blank.goto('about:blank');
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  start = cpuSeconds(browser.process().pid);
  await new Promise((r) => setTimeout(r, IDLE_MS));
  const idle = (cpuSeconds(browser.process().pid) - start) / (IDLE_MS / 1000);
  await browser.close();
  row('idle CPU at the menu, all Chromium processes', `${(zib * 100).toFixed(1)} % of a core`,
      'near the blank page');
  row('  the same browser on a blank page', `${(idle * 100).toFixed(1)} % of a core`, 'within 0.5 %',
      zib - idle < 0.005);
} finally {
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}

const width = rows.reduce((w, r) => Math.max(w, r[0].length), 0);
const valueWidth = rows.reduce((w, r) => Math.max(w, r[1].length), 0);
console.log('web site (headless Chromium)');
for (const [what, value, goal, verdict] of rows)
  console.log(`  ${what.padEnd(width)}  ${value.padStart(valueWidth)}  ${goal.padEnd(20)} ${verdict}`);
process.exit(missed ? 1 : 0);
