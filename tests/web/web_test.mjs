// The issue's web site in headless Chromium, one case per run:
//
//   node web_test.mjs CASE
//
// Environment: ZIB_WEB_SITE (the site folder), ZIB_WEB_MODULES (the folder npm installed
// puppeteer-core into), ZIB_PICPNG (tools/picpng), ZIB_SCREENSHOT (tools/screenshot, for the
// menu case), ZIB_ISSUE_DIR (the native issue folder), CHROMIUM (default /usr/bin/chromium).
// Every wait is for a state, with a generous limit, never for a fixed time.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../scripts/serve.mjs';

const env = process.env;
const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(resolve(env.ZIB_WEB_MODULES ?? '.'), 'package.json'));
const puppeteer = (await import(require.resolve('puppeteer-core'))).default;
const LIMIT_MS = 30000;

const sessions = new Set();  // what open() started, closed even when a case fails
const scratch = mkdtempSync(join(tmpdir(), 'zib-web-'));
function fail(message) {
  throw new Error(message);
}

// A copy of the site with some files left out or spoiled, for the fault cases.
function siteWith(change) {
  const folder = join(scratch, 'site');
  cpSync(env.ZIB_WEB_SITE, folder, { recursive: true });
  change(folder);
  return folder;
}

// A folder with a copy of the site in its sub-folder name, for a site served from a sub-path.
function underPath(name) {
  const folder = join(scratch, 'root');
  cpSync(env.ZIB_WEB_SITE, join(folder, name), { recursive: true });
  return folder;
}

function picture(set, number) {
  const file = join(scratch, `${set}${number}.png`);
  execFileSync(env.ZIB_PICPNG, [set, String(number), file]);
  return readFileSync(file).toString('base64');
}

// Chromium, or Firefox over WebDriver BiDi with ZIB_BROWSER=firefox.
const FIREFOX = env.ZIB_BROWSER === 'firefox';
function launch() {
  if (FIREFOX) {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: env.FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      extraPrefsFirefox: { 'media.autoplay.default': 0 },
    });
  }
  return puppeteer.launch({
    executablePath: env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run', '--mute-audio'],
  });
}

// Opens the site; collects console errors, page errors and any request for another origin.
// viewport: its size and touch; address: what follows the site's root ('#instructions');
// server: serve()'s options (a slow link, spoiled types). session.offline = true fails every
// request as a lost connection would, until it is set false again.
async function open(site, { touch = false, viewport, address = '', server: serving = {}, permissions,
                            prepare } = {}) {
  const server = await serve(site, 0, serving);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await launch();
  const page = await browser.newPage();
  await page.setViewport(viewport ?? { width: 1024, height: 768, hasTouch: touch });
  const errors = [];
  const foreign = [];
  const session = { page, errors, foreign, origin, server, offline: false };
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (session.offline && url.startsWith(`${origin}/`)) request.abort('internetdisconnected');
    else if (url.startsWith(`${origin}/`) || url.startsWith('data:')) request.continue();
    else {
      foreign.push(url);
      request.abort();
    }
  });
  if (permissions && !FIREFOX) await browser.defaultBrowserContext().overridePermissions(origin, permissions);
  if (prepare) await prepare(page);
  await page.goto(`${origin}/${address}`, { waitUntil: 'domcontentloaded' });
  session.close = async () => {
    sessions.delete(session.close);
    await browser.close();
    server.closeAllConnections?.();
    server.close();
  };
  sessions.add(session.close);
  return session;
}

async function until(what, probe) {
  const end = Date.now() + LIMIT_MS;
  let last;
  for (;;) {
    last = await probe();
    if (last === true) return;
    if (Date.now() > end) fail(`timed out waiting for ${what}${last ? `: ${last}` : ''}`);
    await new Promise((r) => setTimeout(r, 40));
  }
}

// The canvas against a PNG: true when every canvas pixel equals the reference pixel it
// shows (scale: canvas pixels per reference pixel), else how many differ.
function canvasMatches(page, png, scale) {
  return page.evaluate(async (png, scale) => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                           { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const reference = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    reference.drawImage(bitmap, 0, 0);
    const want = reference.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const canvas = document.getElementById('pc');
    if (canvas.width !== bitmap.width * scale || canvas.height !== bitmap.height * scale)
      return `canvas ${canvas.width}x${canvas.height}`;
    const have = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let differ = 0;
    for (let y = 0; y < canvas.height; y++) {
      for (let x = 0; x < canvas.width; x++) {
        const h = (y * canvas.width + x) * 4;
        const w = (Math.floor(y / scale) * bitmap.width + Math.floor(x / scale)) * 4;
        if (have[h] !== want[w] || have[h + 1] !== want[w + 1] || have[h + 2] !== want[w + 2]) differ++;
      }
    }
    return differ === 0 ? true : `${differ} pixels differ`;
  }, png, scale);
}

// The foreground program's text screen: 25 rows of characters and of attributes.
async function textScreen(page) {
  const cells = await page.evaluate(() => {
    const t = window.zib.text();
    return t ? Array.from(t) : null;
  });
  if (!cells) return { rows: [], attrs: [] };
  const rows = [];
  const attrs = [];
  for (let r = 0; r < 25; r++) {
    const line = cells.slice(r * 80, r * 80 + 80);
    rows.push(line.map((c) => String.fromCharCode(c & 0xff)).join(''));
    attrs.push(line.map((c) => c >> 8));
  }
  return { rows, attrs };
}

// Where text stands on the screen: { column, row } (1-based), or null.
async function find(page, text) {
  const { rows } = await textScreen(page);
  for (let r = 0; r < rows.length; r++) {
    const c = rows[r].indexOf(text);
    if (c >= 0) return { column: c + 1, row: r + 1 };
  }
  return null;
}

// Until text is on the screen, read row after row as the console wraps it.
async function untilText(page, text) {
  await until(`"${text}" on the screen`, async () => (await textScreen(page)).rows.join('').includes(text));
}

async function attributeAt(page, cell) {
  const { attrs } = await textScreen(page);
  return attrs[cell.row - 1][cell.column - 1];
}

// The page's point at the middle of a PC cell.
async function point(page, cell) {
  const box = await page.$eval('#pc', (c) => {
    const b = c.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return {
    x: box.left + ((cell.column - 0.5) * box.width) / 80,
    y: box.top + ((cell.row - 0.5) * box.height) / 25,
  };
}

// Until the foreground program waits for input again (done drawing, delays over): a pointer
// event then meets the program's loop, not a menu still growing.
async function untilReady(page) {
  await until('the program waiting for input', () => page.evaluate(() => window.zib.ready()));
}

// From the opening picture to the main screen with the "Notes" menu open.
async function toMenu(page) {
  const opening = picture('A', 1);
  await until('the opening picture', () => canvasMatches(page, opening, 2));
  await page.keyboard.press('Enter');
  await untilText(page, 'Disclaimer');
  await untilReady(page);
}

// Runs body(page, session) on a fresh session of the site, from the main screen's menu unless
// menu is false, and closes it. No case may ask another origin for anything; console errors
// fail a case unless it expects them (a spoiled site logs its faults). Other options: open()'s.
async function visit(site, body, { menu = true, consoleErrors = false, ...options } = {}) {
  const session = await open(site, options);
  if (menu) await toMenu(session.page);
  await body(session.page, session);
  if (!consoleErrors && session.errors.length) fail(`console errors: ${session.errors.join(' | ')}`);
  if (session.foreign.length) fail(`requests for another origin: ${session.foreign.join(' ')}`);
  await session.close();
}

// From the main screen to "Chrome Ant", a picture of the second viewer, under "VGA Art".
async function toChromeAnt(page) {
  for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowRight');
  await untilText(page, 'Chrome Ant');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
}

// Until the page's status line shows and includes text.
async function untilStatus(page, text) {
  await until(`the line naming ${text}`, () => page.evaluate((text) => {
    const line = document.getElementById('status');
    return !line.hidden && line.textContent.includes(text) ? true : line.textContent;
  }, text));
}

// The reader's "press any key" after a viewer error, and its menu again.
async function pastViewerError(page) {
  await untilText(page, 'press any key to continue');
  await page.keyboard.press('Enter');
  await untilText(page, 'AnimaPaint Demo');
}

// The page's text of the screen (the mirror for screen readers) and its last announcement.
const mirror = (page) => page.evaluate(() => document.getElementById('text').innerText);
const said = (page) => page.evaluate(() => document.getElementById('say').textContent);
async function untilSaid(page, text) {
  await until(`"${text}" announced`, async () => {
    const last = await said(page);
    return last.includes(text) ? true : last.slice(0, 200);
  });
}

// Until the article frame is gone: the menus again.
async function untilMenus(page) {
  await until('the menus again', async () => (await find(page, 'Title:')) === null);
  await untilText(page, 'Disclaimer');
}

// The rectangles of the page's controls and of the screen, and the viewport.
function controls(page) {
  return page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return {
      screen: box(document.getElementById('pc')),
      buttons: [...document.querySelectorAll('button')].filter((b) => b.offsetParent)
        .map((b) => ({ id: b.id, name: b.getAttribute('aria-label') ?? b.textContent.trim(), ...box(b) })),
      status: box(document.getElementById('status')),
      width: innerWidth,
      height: innerHeight,
    };
  });
}
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const within = (r, c) => r.left >= -0.5 && r.top >= -0.5 && r.right <= c.width + 0.5 && r.bottom <= c.height + 0.5;

// A finger on the PC cell for ms: a tap as a person taps (a tenth of a second), or a long
// press, the right button on a touch screen.
async function touchFor(page, cell, ms) {
  const at = await point(page, cell);
  const touch = await page.touchscreen.touchStart(at.x, at.y);
  await new Promise((r) => setTimeout(r, ms));
  await touch.end();
}

const cases = {
  // A phone, upright and on its side: the PC keys as named buttons of 44 CSS px or more, off
  // the screen and inside the page; an article opened by taps and left by the on-screen Esc,
  // then by a long press.
  phone: () => visit(env.ZIB_WEB_SITE, async (page) => {
    const opening = picture('A', 1);
    await until('the opening picture', () => canvasMatches(page, opening, 2));
    const middle = await point(page, { column: 40, row: 12 });
    await page.touchscreen.tap(middle.x, middle.y);
    await untilText(page, 'Disclaimer');
    const names = ['Left', 'Right', 'Up', 'Down', 'Page up', 'Page down', 'Home', 'End', 'Enter', 'Escape'];
    for (const [width, height, item, leave] of [[390, 844, 'Instructions', 'Esc'], [844, 390, 'Greets', 'long']]) {
      await page.setViewport({ width, height, hasTouch: true, isMobile: true });
      const layout = await controls(page);
      const keys = layout.buttons.filter((b) => names.includes(b.name));
      if (keys.length !== names.length) fail(`${width}x${height}: keys ${keys.map((k) => k.name)}`);
      for (const b of layout.buttons) {
        if (b.width < 44 - 0.5 && keys.includes(b) || b.height < 44 - 0.5 && keys.includes(b))
          fail(`${width}x${height}: ${b.name} is ${b.width}x${b.height}`);
        if (!within(b, layout) || overlap(b, layout.screen)) fail(`${width}x${height}: ${b.name} off the page or on the screen`);
      }
      if (!within(layout.screen, layout) || layout.screen.width < Math.min(width, (height - 200) * 4 / 3) * 0.9)
        fail(`${width}x${height}: the screen is ${layout.screen.width} wide`);
      const help = await page.$eval('#help', (e) => e.textContent);
      if (!/tap/i.test(help)) fail(`help without taps: ${help}`);
      await untilReady(page);
      await touchFor(page, await find(page, item), 100);
      await untilText(page, 'Title:');
      await untilText(page, item);
      await untilReady(page);
      if (leave === 'Esc') await page.tap('#keys [aria-label="Escape"]');
      else await touchFor(page, { column: 40, row: 12 }, 800);
      await untilMenus(page);
    }
    // Pinch zoom stays the page's.
    const viewport = await page.$eval('meta[name=viewport]', (m) => m.content);
    if (/user-scalable\s*=\s*no|maximum-scale\s*=\s*1(\D|$)/.test(viewport)) fail(`no zoom: ${viewport}`);
  }, { menu: false, viewport: { width: 390, height: 844, hasTouch: true, isMobile: true } }),

  // Tab and Shift+Tab go round the screen and every control; the focus shows; a click on
  // the screen gives it the focus again.
  focus: () => visit(env.ZIB_WEB_SITE, async (page) => {
    const active = () => page.evaluate(() => {
      const e = document.activeElement;
      // The ring where the page has the focus (not while the browser's own controls have it).
      const ring = e && document.hasFocus() ? getComputedStyle(e).outlineStyle : '';
      return { id: e?.id || e?.getAttribute('aria-label') || e?.tagName, ring };
    });
    const visible = (await controls(page)).buttons.map((b) => b.id || b.name);
    const seen = [];
    for (let i = 0; i < visible.length + 3; i++) {
      await page.keyboard.press('Tab');
      const now = await active();
      if (now.ring === 'none' && now.id !== 'BODY') fail(`no focus ring on ${now.id}`);
      seen.push(now.id);
      if (now.id === 'pc') break;
    }
    if (seen[seen.length - 1] !== 'pc') fail(`Tab did not come round to the screen: ${seen}`);
    for (const id of visible) if (!seen.includes(id)) fail(`Tab never reached ${id}: ${seen}`);
    // And back: from the first control Shift+Tab goes to the screen.
    await page.keyboard.press('Tab');
    const first = (await active()).id;
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    const back = (await active()).id;
    if (back !== 'pc') fail(`Shift+Tab from ${first} went to ${back}`);
    // The programs still get their keys after a control had the focus.
    const title = await point(page, await find(page, 'Art Talk'));
    await page.mouse.click(title.x, title.y);
    if ((await active()).id !== 'pc') fail('a click on the screen left the focus elsewhere');
    await untilText(page, 'VGA Controversy');
    await page.keyboard.press('ArrowRight');
    await untilText(page, 'Warped Reality');
  }),

  // The text of the screen: the menu's items and the open article's lines in the
  // accessibility tree, what changed announced, the title and the address following the
  // article, and Copy text giving the whole article.
  text: () => visit(env.ZIB_WEB_SITE, async (page) => {
    await untilSaid(page, 'Notes, Welcome !, 1 of 4');
    const tree = async () => {
      if (FIREFOX) return mirror(page);  // no accessibility snapshot over BiDi: the mirror's text
      const names = [];
      const walk = (node) => { if (node.name) names.push(node.name); (node.children ?? []).forEach(walk); };
      walk(await page.accessibility.snapshot({ interestingOnly: false }));
      return names.join('\n');
    };
    const menu = await tree();
    for (const item of ['Welcome !', 'Instructions', 'Greets', 'Disclaimer', 'Software Reviews'])
      if (!menu.includes(item)) fail(`the accessibility tree lacks ${item}`);
    await page.keyboard.press('ArrowDown');
    await untilSaid(page, 'Notes, Instructions, 2 of 4');
    await page.keyboard.press('Enter');
    await untilSaid(page, 'Instructions, by ');
    await until('the title', async () => (await page.title()) === 'Instructions - ZIB Issue 1' || page.title());
    const address = await page.evaluate(() => location.hash);
    if (address !== '#instructions') fail(`address ${address}`);
    const { rows } = await textScreen(page);
    const visible = rows.slice(5, 22).map((r) => r.slice(3, 75).trim()).filter((r) => /^[\x20-\x7e]+$/.test(r));
    // The tree follows the canvas, which may be a display frame behind the text buffer.
    await until('the visible lines in the accessibility tree', async () => {
      const article = await tree();
      const missing = visible.find((line) => !article.includes(line));
      return missing === undefined || `it lacks "${missing}"`;
    });
    // One line down: the line that came into view is announced.
    await page.keyboard.press('ArrowDown');
    const next = await until('one line further', async () => (await textScreen(page)).rows[21] !== rows[21]);
    const last = (await textScreen(page)).rows[21].slice(3, 75).trim();
    if (last) await untilSaid(page, last);
    // Copy text: the whole article, its end too, not only what shows.
    await page.keyboard.press('End');
    await until('the end of the article', async () => (await textScreen(page)).rows[2].includes('100%'));
    const end = (await textScreen(page)).rows.slice(5, 22).map((r) => r.slice(3, 75).trim()).filter(Boolean).pop();
    await page.click('#copy');
    const copied = await until('the copied text', () => page.evaluate(() => window.zib.lastCopy() !== null));
    const text = await page.evaluate(async () => {
      try {
        return await navigator.clipboard.readText();
      } catch {
        return window.zib.lastCopy();
      }
    });
    if (!text.startsWith('Instructions\n') || !text.includes('HOW TO READ ZIB') || !text.includes(end))
      fail(`copied: ${text.slice(0, 120)} ... (wanted the end "${end}")`);
    // Back at the menus the address names nothing and the title is the issue's.
    await page.keyboard.press('Escape');
    await untilMenus(page);
    await until('the issue title', async () => (await page.title()) === 'ZIB Issue 1' || page.title());
    // The title may go back a picture before the address does: the screens between the
    // article and the menus name no item, but only the menus clear the address.
    const hash = () => page.evaluate(() => location.hash);
    await until('no address at the menus', async () => (await hash()) === '' || `address ${await hash()}`);
  }, { permissions: ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write'] }),

  // An address naming an item opens it after the opening picture: an article, a picture.
  link: async () => {
    await visit(env.ZIB_WEB_SITE, async (page) => {
      await until('the opening picture', () => canvasMatches(page, picture('A', 1), 2));
      await page.keyboard.press('Enter');
      await untilText(page, 'Title:');
      await untilText(page, 'About the Dog');
      await until('the title', async () => (await page.title()) === 'About the Dog - ZIB Issue 1' || page.title());
    }, { menu: false, address: '#about-the-dog' });
    await visit(env.ZIB_WEB_SITE, async (page) => {
      await until('the opening picture', () => canvasMatches(page, picture('A', 1), 2));
      await page.keyboard.press('Enter');
      await until('Chrome Ant', () => canvasMatches(page, picture('B', 1), 2));
      await untilSaid(page, 'Picture: Chrome Ant');
      const address = await page.evaluate(() => location.hash);
      if (address !== '#chrome-ant') fail(`address ${address}`);
    }, { menu: false, address: '#chrome-ant' });
  },

  // After a first visit the site reads offline, here from a sub-path of its server.
  offline: () => visit(underPath('zib'), async (page, session) => {
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await until('the site kept', () => page.evaluate(async () => {
      const names = await caches.keys();
      for (const name of names) if ((await (await caches.open(name)).keys()).length >= 10) return true;
      return names.join();
    }));
    // The server gone: nothing answers but the worker.
    session.server.close();
    session.server.closeAllConnections();
    await page.reload();
    await toMenu(page);
    await untilSaid(page, 'Notes, Welcome !');
  }, { address: 'zib/' }),

  // A changed site has a changed worker, which takes over once the old version's page is gone
  // and leaves only its own cache.
  update: async () => {
    const folder = siteWith(() => {});
    await visit(folder, async (page, session) => {
      const versions = () => page.evaluate(async () => (await caches.keys()).join(' '));
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      await until('the first version kept', async () => / [0-9a-f]{16}$/.test(await versions()) || versions());
      const first = await versions();
      const index = join(folder, 'index.html');
      writeFileSync(index, `${readFileSync(index, 'utf8')}<!-- the second version -->\n`);
      // The site made again from the files its worker lists, as the build makes it.
      const files = [...readFileSync(join(folder, 'sw.js'), 'utf8').matchAll(/'\.\/([^']+)'/g)].map((m) => m[1]);
      execFileSync('cmake', [`-DSITE=${folder}`, `-DTEMPLATE=${resolve(here, '../../console/hosts/web/page/sw.js.in')}`,
                             `-DFILES=${files.join(',')}`, '-P', resolve(here, '../../console/hosts/web/service_worker.cmake')]);
      const second = readFileSync(join(folder, 'sw.js'), 'utf8').match(/VERSION = '([0-9a-f]+)'/)[1];
      if (first.endsWith(second)) fail('the worker did not change with the site');
      // The next visit finds the new worker, which takes over and drops the old cache.
      await page.reload();
      await until('the second version alone', async () => {
        const keys = await versions();
        return keys.endsWith(second) && !keys.includes(first.split(' ').pop()) ? true : keys;
      });
      const html = await page.evaluate(() => fetch('./').then((r) => r.text()));
      if (!html.includes('the second version')) fail('the old page is still served');
    }, { menu: true });
  },

  // A download that failed offline is tried again once back online.
  retry: () => visit(env.ZIB_WEB_SITE, async (page, session) => {
    // Offline from the opening picture on: the second viewer, fetched once the menu shows,
    // fails to come, and again when it is asked for.
    await until('the opening picture', () => canvasMatches(page, picture('A', 1), 2));
    session.offline = true;
    await page.keyboard.press('Enter');
    await untilText(page, 'Disclaimer');
    await untilReady(page);
    await toChromeAnt(page);
    await page.keyboard.press('Enter');
    await untilStatus(page, 'ZIB3.DAT');
    await pastViewerError(page);
    session.offline = false;
    await page.keyboard.press('Enter');
    await until('Chrome Ant', () => canvasMatches(page, picture('B', 1), 2));
  }, { menu: false, consoleErrors: true }),

  // Opened as a file: the notice says how to serve the folder.
  file: async () => {
    const browser = await launch();
    const close = async () => { sessions.delete(close); await browser.close(); };
    sessions.add(close);
    const page = await browser.newPage();
    await page.goto(`file://${resolve(env.ZIB_WEB_SITE)}/index.html`);
    await until('the notice', () => page.evaluate(() => {
      const notice = document.getElementById('notice');
      return notice && getComputedStyle(notice).visibility === 'visible' && notice.textContent.includes('scripts/web')
        ? true : String(notice?.textContent.slice(0, 40));
    }));
    await close();
  },

  // On a slow link (400 ms before each answer, 50 KB/s) the loading indicator shows before
  // anything else has come, counts what came, and goes with the first picture. (How soon it
  // shows is a figure of bench/web_bench.mjs.)
  slow: () => visit(env.ZIB_WEB_SITE, async (page) => {
    await until('the loading indicator', () => page.evaluate(() => window.loadingShown !== undefined));
    await until('progress in KB', () => page.evaluate(() => {
      const e = document.getElementById('loading');
      return !e || /[1-9]\d* KB/.test(e.textContent) ? true : e.textContent;
    }));
    // A light look while the slow start goes on, then the picture itself.
    await until('a picture', () => page.evaluate(() => document.getElementById('pc').width === 640));
    await until('the opening picture', () => canvasMatches(page, picture('A', 1), 2));
    if (await page.$('#loading')) fail('the indicator stayed');
  }, {
    menu: false,
    server: { slow: { latencyMs: 400, bytesPerSecond: 50 * 1024 } },
    // Every frame from the start: when the indicator first shows, on the page's clock.
    prepare: (page) => page.evaluateOnNewDocument(() => {
      const look = () => {
        const e = document.getElementById('loading');
        if (e && getComputedStyle(e).visibility === 'visible') window.loadingShown = performance.now();
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    }),
  }),

  // A server that sends the modules as application/octet-stream: compiled from their bytes.
  wasm_type: () => visit(env.ZIB_WEB_SITE, async (page) => {
    await toChromeAnt(page);
    await page.keyboard.press('Enter');
    await until('Chrome Ant', () => canvasMatches(page, picture('B', 1), 2));
  }, { server: { types: { '.wasm': 'application/octet-stream' } } }),

  // The page: focus on the screen, a 4:3 screen centred in black, help, full screen, no
  // console errors, the opening picture exactly the viewer's.
  page: () => visit(env.ZIB_WEB_SITE, async (page) => {
    await until('the opening picture', () => canvasMatches(page, picture('A', 1), 2));
    const layout = await page.evaluate(() => {
      const b = document.getElementById('pc').getBoundingClientRect();
      return {
        focused: document.activeElement?.id,
        ratio: b.width / b.height,
        left: b.left,
        right: innerWidth - b.right,
        background: getComputedStyle(document.body).backgroundColor,
        help: document.getElementById('help').textContent,
        fullscreen: !!document.getElementById('fullscreen'),
        rendering: getComputedStyle(document.getElementById('pc')).imageRendering,
      };
    });
    if (layout.focused !== 'pc') fail(`focus on ${layout.focused}`);
    if (Math.abs(layout.ratio - 4 / 3) > 0.01) fail(`screen ratio ${layout.ratio}`);
    if (Math.abs(layout.left - layout.right) > 1) fail(`not centred: ${layout.left} ${layout.right}`);
    if (layout.background !== 'rgb(0, 0, 0)') fail(`background ${layout.background}`);
    if (!layout.help.includes('Esc') || !layout.fullscreen) fail('no key help or full screen button');
    if (layout.rendering !== 'pixelated' && layout.rendering !== 'crisp-edges')
      fail(`image-rendering ${layout.rendering}`);
    // Keys the program uses do not scroll the page; keys it does not know change nothing.
    await page.keyboard.press('Enter');
    await untilText(page, 'Disclaimer');
    for (const key of [' ', 'ArrowDown', 'PageDown', 'End']) await page.keyboard.press(key);
    await page.keyboard.press('Escape');
    const scrolled = await page.evaluate(() => scrollY + document.scrollingElement.scrollTop);
    if (scrolled !== 0) fail(`the page scrolled by ${scrolled}`);
  }, { menu: false }),

  // The menu screen as the headless host's raster shows the same state, pixel for pixel.
  async menu() {
    const reference = join(scratch, 'menu.png');
    execFileSync(env.ZIB_SCREENSHOT, [env.ZIB_ISSUE_DIR, reference, 'Enter']);
    const png = readFileSync(reference).toString('base64');
    await visit(env.ZIB_WEB_SITE, (page) =>
      until('the menu screen as the raster draws it', () => canvasMatches(page, png, 1)));
  },

  // Keys move through the menus and their items.
  keys: () => visit(env.ZIB_WEB_SITE, async (page) => {
    const welcome = await find(page, 'Welcome !');
    const highlight = await attributeAt(page, welcome);
    await page.keyboard.press('ArrowDown');
    const instructions = await find(page, 'Instructions');
    await until('"Instructions" highlighted', async () => (await attributeAt(page, instructions)) === highlight);
    await page.keyboard.press('ArrowRight');
    await untilText(page, 'Norton 6.01');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await untilText(page, 'Withdraw');  // round from "Notes" to "QUIT"
    // Keys the magazine does not know are ignored.
    for (const key of ['F12', 'KeyX', 'Insert']) await page.keyboard.press(key);
    await page.keyboard.press('ArrowRight');
    await untilText(page, 'Disclaimer');
  }),

  // A click on a bar title opens its menu; the pointer over an item highlights it.
  mouse: () => visit(env.ZIB_WEB_SITE, async (page) => {
    const highlight = await attributeAt(page, await find(page, 'Welcome !'));
    const title = await point(page, await find(page, 'Art Talk'));
    await page.mouse.click(title.x, title.y);
    await untilText(page, 'VGA Controversy');
    await untilReady(page);
    const dog = await find(page, 'About the Dog');
    const over = await point(page, dog);
    await page.mouse.move(over.x, over.y, { steps: 4 });
    await until('"About the Dog" highlighted', async () => (await attributeAt(page, dog)) === highlight);
    await page.mouse.click(over.x, over.y);
    await untilText(page, 'Title:');
    await untilText(page, 'About the Dog');
  }),

  // A tap moves the pointer there and clicks: it opens the item tapped, not the one
  // highlighted before, also when the finger is down and up again before the program runs
  // (both events in one task, as on a loaded phone).
  touch: () => visit(env.ZIB_WEB_SITE, async (page) => {
    const title = await point(page, await find(page, 'Programming'));
    await page.touchscreen.tap(title.x, title.y);
    await untilText(page, 'C vs. Pascal');
    await untilReady(page);
    const item = await point(page, await find(page, 'Coding ZIB'));
    await page.touchscreen.tap(item.x, item.y);
    await untilText(page, 'Title:');
    await untilText(page, 'Coding ZIB');
    await page.keyboard.press('Escape');
    await until('the menus again', async () => (await find(page, 'Title:')) === null);
    const instantTap = (at) => page.evaluate(({ x, y }) => {
      const canvas = document.getElementById('pc');
      const event = (type) => new PointerEvent(type, {
        pointerId: 7, pointerType: 'touch', isPrimary: true, clientX: x, clientY: y,
        bubbles: true, cancelable: true, buttons: type === 'pointerdown' ? 1 : 0,
      });
      canvas.dispatchEvent(event('pointerdown'));
      canvas.dispatchEvent(event('pointerup'));
    }, at);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');  // back to "Notes"
    await untilText(page, 'Greets');
    for (const name of ['Greets', 'Welcome !', 'Disclaimer', 'Instructions', 'Greets']) {
      await untilReady(page);
      await instantTap(await point(page, await find(page, name)));
      await untilText(page, 'Title:');
      const heading = (await textScreen(page)).rows.slice(0, 3).join('');
      if (!heading.includes(name)) fail(`a tap on ${name} opened: ${heading.trim()}`);
      await page.keyboard.press('Escape');
      await untilMenus(page);
    }
  }, { touch: true }),

  // An article scrolls by keys and by the scroll bar.
  article: () => visit(env.ZIB_WEB_SITE, async (page) => {
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await untilText(page, 'HOW TO READ ZIB');
    const top = await find(page, 'HOW TO READ ZIB');
    const lineAt = async (row) => (await textScreen(page)).rows[row - 1];
    const first = await lineAt(top.row);
    await page.keyboard.press('PageDown');
    await until('a page further', async () => (await find(page, 'HOW TO READ ZIB')) === null);
    await page.keyboard.press('Home');
    await untilText(page, 'HOW TO READ ZIB');
    await page.keyboard.press('ArrowDown');
    await until('one line further', async () => (await lineAt(top.row - 0)) !== first &&
      (await find(page, 'HOW TO READ ZIB')) === null);
    await page.keyboard.press('ArrowUp');
    await untilText(page, 'HOW TO READ ZIB');
    // The scroll bar: the cell below the thumb's track is the arrow down.
    const { rows } = await textScreen(page);
    let arrow = null;
    for (let r = 25; r >= 1 && !arrow; r--) if (rows[r - 1].charCodeAt(78) === 0x1f) arrow = { column: 79, row: r };
    if (!arrow) fail('no scroll bar arrow in column 79');
    const down = await point(page, arrow);
    await page.mouse.click(down.x, down.y);
    await until('scrolled by the bar', async () => (await find(page, 'HOW TO READ ZIB')) === null);
    // The right button goes back to the menu.
    await page.mouse.click(down.x, down.y, { button: 'right' });
    await untilText(page, 'Disclaimer');
  }),

  // A "VGA Art" picture from the second viewer, then back at the same item.
  picture: () => visit(env.ZIB_WEB_SITE, async (page) => {
    await toChromeAnt(page);
    const chrome = await find(page, 'Chrome Ant');
    const highlight = await attributeAt(page, chrome);
    await page.keyboard.press('Enter');
    await until('Chrome Ant', () => canvasMatches(page, picture('B', 1), 2));
    await page.keyboard.press(' ');
    await untilText(page, 'Chrome Ant');
    await until('"Chrome Ant" still highlighted', async () => (await attributeAt(page, chrome)) === highlight);
    // And one of the first viewer's, ended by a click.
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    await until('Warped Reality', () => canvasMatches(page, picture('A', 3), 2));
    const middle = await point(page, { column: 40, row: 12 });
    await page.mouse.click(middle.x, middle.y);
    await untilText(page, 'Warped Reality');
  }),

  // One keyboard buffer: a key typed at the DOS prompt, before the viewer runs, ends the opening
  // picture (the viewer takes it; kept by the reader it would open "Welcome !"), and of two keys
  // typed into a picture the viewer reads one and leaves the other to the reader.
  type_ahead: () => visit(env.ZIB_WEB_SITE, async (page) => {
    await page.keyboard.press(' ');
    await untilText(page, 'Disclaimer');
    await untilReady(page);
    for (let i = 0; i < 2; i++) await page.keyboard.press('ArrowLeft');
    await untilText(page, 'Warped Reality');
    await page.keyboard.press('Enter');
    await until('Warped Reality', () => canvasMatches(page, picture('A', 3), 2));
    await page.keyboard.press('KeyX');
    await page.keyboard.press('ArrowRight');
    await untilText(page, 'Withdraw');
  }, { menu: false }),

  // A held arrow (its repeats all in one task, before the program runs) queues no more than
  // the BIOS buffer's 15 keys: the article scrolls 15 lines and stops there, and the next key
  // moves it one more.
  held_key: () => visit(env.ZIB_WEB_SITE, async (page) => {
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await untilText(page, 'HOW TO READ ZIB');
    await untilReady(page);
    const top = (await find(page, 'HOW TO READ ZIB')).row;
    const before = (await textScreen(page)).rows;
    await page.evaluate(() => {
      for (let i = 0; i < 40; i++) {
        window.dispatchEvent(new KeyboardEvent('keydown', { code: 'ArrowDown', key: 'ArrowDown', repeat: i > 0, bubbles: true }));
      }
    });
    await untilReady(page);
    const scrolled = async () => (await textScreen(page)).rows[top - 1];
    if ((await scrolled()) !== before[top - 1 + 15]) fail(`after a held arrow the top line is "${(await scrolled()).trim()}", not line 16`);
    await page.keyboard.press('ArrowDown');
    await until('one line more', async () => (await scrolled()) === before[top - 1 + 16] || (await scrolled()).trim());
  }, { menu: true }),

  // Escape: the closing picture, then the DOS prompt, and the offer to read again.
  quit: () => visit(env.ZIB_WEB_SITE, async (page) => {
    await page.keyboard.press('Escape');
    await until('the closing picture', () => canvasMatches(page, picture('A', 2), 2));
    await page.keyboard.press('Enter');
    await until('the DOS prompt', async () => {
      const { rows } = await textScreen(page);
      const prompts = rows.filter((r) => r.startsWith('C:\\ZIB>'));
      return prompts.length >= 2 && rows[0].startsWith('C:\\ZIB>ZIBMAIN') ? true : rows.slice(0, 3).join('|');
    });
    await page.waitForSelector('#again:not([hidden])', { timeout: LIMIT_MS });
    const focused = await page.evaluate(() => document.activeElement?.id);
    if (focused !== 'again') fail(`focus on ${focused} after the end`);
    await page.keyboard.press('Enter');
    await until('the opening picture again', () => canvasMatches(page, picture('A', 1), 2));
  }),

  // A site without ZIB3.DAT: the reader's own error lines, then the menu again.
  missing_viewer: () => visit(siteWith((folder) => {
    rmSync(join(folder, 'ZIB3.DAT.wasm'));
    rmSync(join(folder, 'ZIB3.DAT.mjs'));
  }), async (page) => {
    await toChromeAnt(page);
    await page.keyboard.press('Enter');
    await untilText(page, 'ERROR: ZIB2.DAT or ZIB3.DAT does not exist, or not enough memory!');
    await pastViewerError(page);
  }, { consoleErrors: true }),

  // A site without ZIB1.DAT: the reader says so itself.
  missing_data: () => visit(siteWith((folder) => rmSync(join(folder, 'ZIB1.DAT'))), async (page) => {
    await until('the opening picture', () => canvasMatches(page, picture('A', 1), 2));
    await page.keyboard.press('Enter');
    await untilText(page, 'ZIB1.DAT data file not found!');
  }, { menu: false, consoleErrors: true }),

  // A viewer that will not load: a line on the page names it, and the reader goes on.
  broken_viewer: () => visit(siteWith((folder) => writeFileSync(join(folder, 'ZIB2.DAT.wasm'), 'not a program')),
    async (page) => {
      await untilStatus(page, 'ZIB2.DAT');
      await untilText(page, 'ERROR: ZIB2.DAT or ZIB3.DAT does not exist');
      // The line wraps; every control stays on the page, none under the line, in a narrow
      // window too.
      for (const width of [1024, 360]) {
        await page.setViewport({ width, height: 700 });
        const layout = await controls(page);
        for (const b of layout.buttons)
          if (!within(b, layout) || overlap(b, layout.status)) fail(`${width} wide: ${b.name} hidden or under the line`);
        if (!within(layout.status, layout)) fail(`${width} wide: the line runs off the page`);
      }
    }, { menu: false, consoleErrors: true }),

  // The reader as its own viewer: each would start the next as its opening picture. The chain
  // stops three programs deep, where the reader says it cannot start its viewer.
  nesting: () => visit(siteWith((folder) => {
    for (const ext of ['mjs', 'wasm']) cpSync(join(folder, `ZIBMAIN.${ext}`), join(folder, `ZIB2.DAT.${ext}`));
  }), async (page) => {
    let deepest = 0;
    await until('the deepest reader\'s message', async () => {
      const chain = await page.evaluate(() => window.zib.running());
      deepest = Math.max(deepest, chain.length);
      if (deepest > 3) fail(`${chain.length} programs run at once: ${chain.join(' ')}`);
      return (await textScreen(page)).rows.join('').includes('ERROR: ZIB2.DAT or ZIB3.DAT does not exist');
    });
    const chain = await page.evaluate(() => window.zib.running());
    if (chain.join(' ') !== 'ZIBMAIN ZIB2.DAT ZIB2.DAT') fail(`the chain is ${chain.join(' ')}`);
  }, { menu: false, consoleErrors: true }),

  // A viewer that fails as it starts: the line names it, the reader goes on to its menu.
  failing_viewer: () => visit(siteWith((folder) => writeFileSync(join(folder, 'ZIB3.DAT.mjs'),
    'export default function () { throw new Error("out of order"); }\n')), async (page) => {
    await toChromeAnt(page);
    await page.keyboard.press('Enter');
    await untilStatus(page, 'ZIB3.DAT stopped: out of order');
    await pastViewerError(page);
  }, { consoleErrors: true }),
};

// Not a test: the README's picture of the page (ZIB_WEB_SHOT names the PNG file).
cases.screenshot = () => visit(env.ZIB_WEB_SITE, async (page) => {
  await page.setViewport({ width: 960, height: 760 });
  await toMenu(page);
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
  await untilText(page, '3D Art and Animation');
  await page.keyboard.press('ArrowDown');
  await new Promise((r) => setTimeout(r, 500));  // the pop-up done growing
  await page.screenshot({ path: env.ZIB_WEB_SHOT });
}, { menu: false, consoleErrors: true });

const name = process.argv[2];
if (!cases[name]) {
  console.error(`usage: web_test.mjs ${Object.keys(cases).join('|')}`);
  process.exit(2);
}
try {
  await cases[name]();
  console.log(`${name}: ok`);
} catch (e) {
  console.error(`${name}: ${e.message}`);
  process.exitCode = 1;
} finally {
  for (const close of [...sessions]) await close().catch(() => {});
  rmSync(scratch, { recursive: true, force: true });
}
process.exit(process.exitCode ?? 0);
