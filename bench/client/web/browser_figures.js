'use strict';
// The browser page's figures, measured in Debian's Chromium against the real server on
// loopback, as the browser suite runs them (tests/web):
//   - the page's files on the wire (compressed, empty cache);
//   - navigation to the first painted frame, with an empty cache and with a warm one (the
//     service worker's copies);
//   - the paint time of an online table with three bots, as the page's frames take it
//     (the animation-frame callbacks in which Qt paints and hands the frame to the canvas),
//     as the clock ticks and for a whole repaint after a change of the window's size;
//   - the tab's CPU (its main thread's busy time over wall time) on that table, while
//     another player is on turn, and while the person's own clock runs.
//
//   node bench/client/web/browser_figures.js
// with VORTA_WEB_SITE, VORTA_SERVER_BINARY, VORTA_PEERS_DIR as for the suite (defaults: the
// worktree's build/web/site, build/rel's server, build/npm-peers) and VORTA_CHROMIUM.
//
// The online part drives the desktop screens (1280 x 800) at the places they are drawn
// today; a screen that moved makes it stop with the screenshot it saw.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '../../..');
const site = process.env.VORTA_WEB_SITE || path.join(root, 'build/web/site');
const serverBinary = process.env.VORTA_SERVER_BINARY || path.join(root, 'build/rel/server/vorta-server');
const peers = process.env.VORTA_PEERS_DIR || path.join(root, 'build/npm-peers');
const png = require(path.join(root, 'tests/web/png.js'));
const { chromium } = require(path.join(peers, 'node_modules', 'playwright-core'));
const browserPath = process.env.VORTA_CHROMIUM || '/usr/bin/chromium';
const out = fs.mkdtempSync(path.join(os.tmpdir(), 'vorta-figures-'));

const felt = (r, g, b) => g > r + 30 && g > b + 15 && g < 140;
const title = (r, g, b) => r > 220 && g > 170 && g < 225 && b < 110;
function share(img, match, y1 = img.height) {
  let hits = 0, all = 0;
  for (let y = 0; y < y1; y += 4)
    for (let x = 0; x < img.width; x += 4) {
      ++all;
      if (match(...img.pixel(x, y))) ++hits;
    }
  return hits / all;
}
const loginShown = (img) => share(img, felt) > 0.4 && share(img, title, img.height / 5 | 0) > 0.002;

function startServer() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'vorta-figures-data-'));
  const child = spawn(serverBinary, ['--address', '127.0.0.1', '--port', '0', '--data', data,
    '--web-root', site, '--pwhash-ops', '1', '--pwhash-mem', '8'], { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let text = '';
    const read = (c) => {
      text += c;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(text);
      if (m) resolve({ child, data, port: Number(m[1]) });
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.on('exit', (code) => reject(new Error(`server ended (${code}): ${text}`)));
  });
}

async function firstFrame(page, url) {
  const started = Date.now();
  await page.goto(url);
  for (;;) {
    if (loginShown(png.decode(await page.screenshot()))) return Date.now() - started;
    if (Date.now() - started > 60000) throw new Error('no first frame');
    await page.waitForTimeout(20);
  }
}

// The frames' callbacks, timed in the page from its start.
function timeFrames() {
  window.frameTimes = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((t) => {
    const t0 = performance.now();
    callback(t);
    window.frameTimes.push(performance.now() - t0);
  });
}

const pct = (list, q) => {
  const s = [...list].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN;
};

async function cpuShare(cdp, page, ms) {
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const b0 = await busy(), t0 = Date.now();
  await page.waitForTimeout(ms);
  return (await busy() - b0) / ((Date.now() - t0) / 1000);
}

(async () => {
  const server = await startServer();
  const origin = `http://127.0.0.1:${server.port}`;
  const browser = await chromium.launch({ executablePath: browserPath,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking'] });
  const lines = [];
  try {
    // Transfer and the first frame with an empty cache, then warm (the same context).
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await context.addInitScript(timeFrames);
    const page = await context.newPage();
    let wire = 0;
    page.on('response', async (r) => {
      const h = await r.allHeaders();
      if (r.status() === 200 && h['content-length']) wire += Number(h['content-length']);
    });
    const empty = await firstFrame(page, `${origin}/`);
    lines.push(`page's files on the wire, empty cache: ${(wire / 1048576).toFixed(2)} MiB`);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await firstFrame(page, `${origin}/`); // the service worker now controls the page
    const warm = [];
    for (let i = 0; i < 3; ++i) warm.push(await firstFrame(page, `${origin}/`));
    lines.push(`navigation to first frame: empty cache ${empty} ms, warm cache ${warm.join(' / ')} ms`);

    // Online: sign up, a table with bots, the game.
    const at = async (x, y, wait = 800) => { await page.mouse.click(x, y); await page.waitForTimeout(wait); };
    await at(640, 155); await page.keyboard.type('figures');
    await at(640, 216); await page.keyboard.type('figures@example.com');
    await at(640, 278); await page.keyboard.type('parola123');
    await at(900, 338, 2500);          // KAYIT OL
    await at(280, 64, 1500);           // + MASA KUR
    await at(948, 633, 2500);          // OLUŞTUR
    for (const y of [245, 311, 377]) await at(1200, y, 1200);  // three bots
    await at(640, 470, 4000);          // OYUNU BAŞLAT, below the seats
    const table = await page.screenshot();
    fs.writeFileSync(path.join(out, 'table.png'), table);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.evaluate(() => { window.frameTimes = []; });
    const own = await cpuShare(cdp, page, 5000);
    const frames = await page.evaluate(() => window.frameTimes);
    lines.push(`online table, paint per frame: median ${pct(frames, 0.5).toFixed(2)} ms, p95 ${pct(frames, 0.95).toFixed(2)} ms, max ${Math.max(...frames).toFixed(2)} ms (${frames.length} frames in 5 s)`);
    lines.push(`tab's CPU while the person's own clock runs: ${(own * 100).toFixed(1)} % of a core`);
    // A whole paint of the table: a change of the window's size lays it out and paints all of it.
    const whole = [];
    for (let i = 0; i < 10; ++i) {
      await page.evaluate(() => { window.frameTimes = []; });
      await page.setViewportSize({ width: i % 2 ? 1280 : 1279, height: 800 });
      await page.waitForTimeout(300);
      whole.push(Math.max(...await page.evaluate(() => window.frameTimes)));
    }
    lines.push(`online table, whole repaint after a resize: median ${pct(whole, 0.5).toFixed(2)} ms, max ${Math.max(...whole).toFixed(2)} ms`);
    // The person's turn ends when the clock does (the server plays for them); then the bots.
    await page.waitForTimeout(60000);
    const others = [];
    for (let i = 0; i < 4; ++i) others.push(await cpuShare(cdp, page, 5000));
    fs.writeFileSync(path.join(out, 'table-later.png'), await page.screenshot());
    lines.push(`tab's CPU while the bots play (5 s slices): ${others.map((c) => (c * 100).toFixed(1)).join(' / ')} % of a core`);
  } finally {
    await browser.close();
    server.child.kill('SIGTERM');
    fs.rmSync(server.data, { recursive: true, force: true });
  }
  for (const l of lines) console.log(l);
  console.log(`screens: ${out}`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
