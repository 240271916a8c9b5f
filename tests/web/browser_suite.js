'use strict';
// The browser client as a person meets it: Debian's Chromium, driven by playwright-core
// (a test peer from npm, tools/npm-peers), opens the page that the real server serves from
// the real wasm build (tools/web) on loopback. The page's files come with their types and
// compressed; the first frame is painted at a phone's size (390 x 844, pixel ratio 3,
// touch) and at a desktop's (1280 x 800), each kept as a screenshot; the offline game is
// started by clicks and by taps; a sign-up survives a reload, and so does the logout; a
// wrong password shows the server's own words (Qt's wasm network reply, as patched by
// tools/web, keeps the body of an error); a path outside the page's folder is refused.
//
// Qt paints everything on one canvas, so the suite finds buttons by their colour in a
// screenshot and presses them where they are drawn.
//
// Without the wasm build, the peers or a browser the suite says so and exits with 77,
// which CTest counts as skipped, unless VORTA_WEB=1 (tools/test's web stage): then each of
// them is required.
//
//   VORTA_WEB_SITE        the page's folder (build/web/site)
//   VORTA_SERVER_BINARY   the vorta-server to run
//   VORTA_PEERS_DIR       where tools/npm-peers installed playwright-core
//   VORTA_WEB_SHOTS       where the screenshots go
//   VORTA_CHROMIUM        the browser, when it is not `chromium` on PATH

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const png = require('./png.js');

const required = process.env.VORTA_WEB === '1';
const site = process.env.VORTA_WEB_SITE || '';
const serverBinary = process.env.VORTA_SERVER_BINARY || '';
const peers = process.env.VORTA_PEERS_DIR || '';
const shots = process.env.VORTA_WEB_SHOTS || path.join(os.tmpdir(), 'vorta-web-shots');

function unavailable(reason) {
  if (required) {
    console.error(`browser suite: ${reason}, and VORTA_WEB=1 requires it`);
    process.exit(1);
  }
  console.log(`browser suite skipped: ${reason}`);
  process.exit(77);
}

function findOnPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return '';
}

if (!fs.existsSync(path.join(site, 'index.html')) || !fs.existsSync(path.join(site, 'vorta.wasm')))
  unavailable(`no wasm build in ${site || '(VORTA_WEB_SITE unset)'} (tools/web makes it)`);
if (!fs.existsSync(serverBinary)) unavailable(`no server program at ${serverBinary}`);
let chromium;
try {
  ({ chromium } = require(path.join(peers, 'node_modules', 'playwright-core')));
} catch {
  unavailable(`playwright-core is not installed in ${peers} (tools/npm-peers installs it)`);
}
const browserPath = process.env.VORTA_CHROMIUM || findOnPath(['chromium', 'chromium-browser']);
if (!browserPath) unavailable('no chromium on PATH (Debian\'s package chromium)');

const { test, before, after } = require('node:test');

// Chromium's own traffic goes nowhere on a closed network; software WebGL draws the canvas
// on machines without a GPU. Playwright adds --no-sandbox itself where the sandbox cannot run.
const browserArgs = ['--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];

const viewports = {
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
    hasTouch: true },
  desktop: { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 },
};

// The client's colours, as the screens paint them.
const colours = {
  background: (r, g, b) => g > r + 30 && g > b + 15 && g < 140,      // the table's green
  loader: (r, g, b) => r > 240 && g > 240 && b > 240,                 // Qt's white start page
  title: (r, g, b) => r > 220 && g > 170 && g < 225 && b < 110,       // the yellow title
  button: (r, g, b) => Math.abs(r - 38) < 16 && Math.abs(g - 150) < 16 && Math.abs(b - 78) < 16,
  card: (r, g, b) => r > 235 && g > 235 && b > 225,                   // a card's face
  login: (r, g, b) => Math.abs(r - 242) < 14 && Math.abs(g - 200) < 14 && Math.abs(b - 75) < 14,
  field: (r, g, b) => r > 105 && r < 175 && g > 120 && g < 165 && b > 40 && b < 80,  // a border
  leave: (r, g, b) => Math.abs(r - 170) < 14 && Math.abs(g - 42) < 14 && Math.abs(b - 42) < 14,
};

let server;
let origin;
let browser;
const figures = [];

function startServer(port = 0, data = fs.mkdtempSync(path.join(os.tmpdir(), 'vorta-web-'))) {
  const child = spawn(serverBinary, ['--address', '127.0.0.1', '--port', String(port), '--data', data,
    '--web-root', site, '--pwhash-ops', '1', '--pwhash-mem', '8'], { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`the server did not start: ${out}`)), 20000);
    const read = (chunk) => {
      out += chunk;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ child, data, port: Number(m[1]) });
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.on('exit', (code) => reject(new Error(`the server ended (${code}): ${out}`)));
  });
}

function stopServer(running) {
  return new Promise((resolve) => {
    running.child.removeAllListeners('exit');
    running.child.on('exit', resolve);
    running.child.kill('SIGTERM');
  });
}

function postJson(port, target, body) {
  return new Promise((resolve, reject) => {
    const text = JSON.stringify(body);
    const req = http.request({ host: '127.0.0.1', port, path: target, method: 'POST',
      headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) } },
    (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end(text);
  });
}

// A GET with the target exactly as given: no client tidies it on the way.
function rawGet(port, target) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: target, method: 'GET' }, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve({ status: res.statusCode, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

// Share of the screenshot's pixels (every fourth row and column) that match a colour.
function share(img, match, area = { x0: 0, y0: 0, x1: img.width, y1: img.height }) {
  let hits = 0, all = 0;
  for (let y = area.y0; y < area.y1; y += 4)
    for (let x = area.x0; x < area.x1; x += 4) {
      ++all;
      if (match(...img.pixel(x, y))) ++hits;
    }
  return all ? hits / all : 0;
}

// The middle of the widest run of a colour along a row, in screenshot pixels: the button
// that is drawn widest in that colour.
function widest(img, match, fromY = 0) {
  let best = null;
  for (let y = fromY; y < img.height; y += 2) {
    let run = 0;
    for (let x = 0; x <= img.width; ++x) {
      if (x < img.width && match(...img.pixel(x, y))) {
        ++run;
        continue;
      }
      if (run > 0 && (!best || run > best.run)) best = { run, x: Math.floor(x - run / 2), y };
      run = 0;
    }
  }
  return best;
}

// Waits until a screenshot satisfies `ready`; returns it.
async function waitForFrame(page, ready, what, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < deadline) {
    last = png.decode(await page.screenshot());
    if (ready(last)) return last;
    await page.waitForTimeout(100);
  }
  const file = path.join(shots, `failed-${what.replace(/\W+/g, '-')}.png`);
  fs.writeFileSync(file, await page.screenshot());
  throw new Error(`${what} did not show within ${timeoutMs} ms (last screen: ${file})`);
}

// Rows above `fromY` in column x where a colour is drawn, grouped into runs, nearest first.
function runsAbove(img, match, x, fromY) {
  const runs = [];
  for (let y = fromY - 1; y >= 0; --y) {
    if (!match(...img.pixel(x, y))) continue;
    const last = runs[runs.length - 1];
    if (last && last.top === y + 1) last.top = y;
    else runs.push({ top: y, bottom: y });
  }
  return runs;
}

// The horizontal extent of the status line's text below the login buttons, in pixels.
function statusWidth(img, below) {
  let left = img.width, right = -1;
  for (let y = below; y < Math.min(img.height, below + img.height / 12); ++y)
    for (let x = 0; x < img.width; ++x)
      if (colours.title(...img.pixel(x, y))) {
        left = Math.min(left, x);
        right = Math.max(right, x);
      }
  return right < 0 ? 0 : right - left;
}

// The screen once two screenshots in a row are the same: a first frame may still be laid
// out again as the page settles its size.
async function settled(page, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let last = await page.screenshot();
  while (Date.now() < deadline) {
    await page.waitForTimeout(100);
    const next = await page.screenshot();
    if (next.equals(last)) break;
    last = next;
  }
  return png.decode(last);
}

// The login: the table's green with the yellow title at the top, and none of the lobby's
// red "ÇIKIŞ".
const loginShown = (img) =>
  share(img, colours.loader) < 0.05 && share(img, colours.background) > 0.4 &&
  share(img, colours.title, { x0: 0, y0: 0, x1: img.width, y1: img.height / 5 | 0 }) > 0.002 &&
  share(img, colours.leave) < 0.001;

async function openPage(kind) {
  const context = await browser.newContext(viewports[kind]);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const started = Date.now();
  await page.goto(`${origin}/`);
  await waitForFrame(page, loginShown, `${kind} first frame`);
  const firstFrameMs = Date.now() - started;
  return { context, page, errors, first: await settled(page), firstFrameMs };
}

// Presses the point of a screenshot: a tap with touch, a click otherwise.
async function press(page, kind, at) {
  const scale = viewports[kind].deviceScaleFactor;
  const x = at.x / scale, y = at.y / scale;
  if (viewports[kind].hasTouch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  server = await startServer();
  origin = `http://127.0.0.1:${server.port}`;
  browser = await chromium.launch({ executablePath: browserPath, args: browserArgs });
});

after(async () => {
  if (browser) await browser.close();
  if (server) {
    server.child.kill('SIGTERM');
    fs.rmSync(server.data, { recursive: true, force: true });
  }
  for (const line of figures) console.log(`# ${line}`);
});

test('the page comes with its files typed and compressed', async () => {
  const context = await browser.newContext(viewports.desktop);
  const page = await context.newPage();
  const seen = new Map();
  page.on('response', async (r) => {
    const name = new URL(r.url()).pathname;
    seen.set(name, { status: r.status(), headers: await r.allHeaders() });
  });
  await page.goto(`${origin}/`);
  await waitForFrame(page, loginShown, 'the first frame');
  const want = { '/': 'text/html', '/qtloader.js': 'text/javascript', '/vorta.js': 'text/javascript',
    '/vorta.wasm': 'application/wasm' };
  let transfer = 0;
  for (const [name, type] of Object.entries(want)) {
    const r = seen.get(name);
    assert.ok(r, `${name} was not loaded`);
    assert.equal(r.status, 200, name);
    assert.ok(r.headers['content-type'].startsWith(type), `${name}: ${r.headers['content-type']}`);
    assert.equal(r.headers['cache-control'], 'no-cache', name);
    transfer += Number(r.headers['content-length']);
  }
  const coding = seen.get('/vorta.wasm').headers['content-encoding'];
  assert.ok(coding === 'br' || coding === 'gzip', `vorta.wasm came as ${coding}`);
  figures.push(`page's files on the wire: ${(transfer / 1048576).toFixed(2)} MiB (wasm as ${coding})`);
  await context.close();
});

test('a path outside the page\'s folder is refused', async () => {
  for (const target of ['/../README.md', '/%2e%2e/%2e%2e/README.md', '/..%2f..%2fREADME.md']) {
    const r = await rawGet(server.port, target);
    assert.ok(r.status === 400 || r.status === 404, `${target}: ${r.status}`);
    assert.ok(!r.body.includes('Vorta'), `${target} leaked a file`);
  }
});

for (const kind of ['desktop', 'phone']) {
  test(`the first frame and the offline game by ${kind === 'phone' ? 'taps at a phone\'s size' : 'clicks at a desktop\'s size'}`, async () => {
    const { context, page, errors, first, firstFrameMs } = await openPage(kind);
    fs.writeFileSync(path.join(shots, `${kind}-login.png`), await page.screenshot());
    figures.push(`${kind}: first frame ${firstFrameMs} ms after navigation`);

    // "ÇEVRİMDIŞI OYNA" is the widest button of its green, below the login form.
    const offline = widest(first, colours.button, first.height / 2 | 0);
    assert.ok(offline && offline.run > first.width / 2, 'the offline button was not found');
    const logOpened = page.waitForEvent('console', { predicate: (m) => m.text().startsWith('LOG DOSYASI:'), timeout: 30000 });
    await press(page, kind, offline);
    await logOpened;

    // The setup screen: "OYUNA BAŞLA" is its one button of that green, narrower than the
    // login's.
    const setup = await waitForFrame(page, (img) => {
      const b = widest(img, colours.button);
      return b && b.run > img.width / 8 && b.run < offline.run * 0.7;
    }, `${kind} setup screen`);
    const start = widest(setup, colours.button);
    await press(page, kind, start);

    // The table: the hand's fourteen cards and the discard pile show their faces.
    const table = await waitForFrame(page, (img) => share(img, colours.card) > 0.015, `${kind} offline table`);
    assert.ok(share(table, colours.card) > share(setup, colours.card) + 0.01);
    fs.writeFileSync(path.join(shots, `${kind}-offline.png`), await page.screenshot());
    assert.deepEqual(errors, []);
    await context.close();
  });
}

// The login form as drawn: "GİRİŞ YAP" is the widest yellow button, "KAYIT OL" the button
// of the offline button's green on its row, and the user name, e-mail and password fields
// lie above them in that order.
function loginForm(img) {
  const login = widest(img, colours.login);
  assert.ok(login, 'the login button was not found');
  // Its top and bottom are measured beside its label; the fields' borders above its middle,
  // clear of their rounded corners.
  const edge = login.x - Math.floor(login.run / 2) + 6;
  let top = login.y;
  while (top > 0 && colours.login(...img.pixel(edge, top - 1))) --top;
  let bottom = login.y;
  while (colours.login(...img.pixel(edge, bottom + 1))) ++bottom;
  const borders = runsAbove(img, colours.field, login.x, top);
  assert.ok(borders.length >= 6, `the fields were not found (${borders.length} borders)`);
  const field = (n) => ({ x: login.x, y: (borders[5 - 2 * n].top + borders[4 - 2 * n].bottom) / 2 });
  let signUp = null;
  for (let x = login.x + login.run / 2 | 0; x < img.width && !signUp; ++x)
    if (colours.button(...img.pixel(x, login.y))) signUp = { x: x + login.run / 2 | 0, y: login.y };
  assert.ok(signUp, 'the sign-up button was not found');
  return { login, signUp, below: bottom + 4, username: field(0), email: field(1), password: field(2) };
}

const lobbyShown = (img) => share(img, colours.leave) > 0.005;

test('a sign-up survives a reload, and so does the logout', async () => {
  const { context, page, errors, first } = await openPage('desktop');
  const form = loginForm(first);
  await press(page, 'desktop', form.username);
  await page.keyboard.type('ayse');
  await press(page, 'desktop', form.email);
  await page.keyboard.type('ayse@example.com');
  await press(page, 'desktop', form.password);
  await page.keyboard.type('parola123');
  await press(page, 'desktop', form.signUp);
  await waitForFrame(page, lobbyShown, 'the lobby after the sign-up');

  // The page starts anew and opens the lobby at once: the sign-in was kept.
  await page.reload();
  const lobby = await waitForFrame(page, lobbyShown, 'the lobby after a reload');
  fs.writeFileSync(path.join(shots, 'desktop-lobby.png'), await page.screenshot());

  // "ÇIKIŞ" empties the stored sign-in, and the next start shows the login.
  await press(page, 'desktop', widest(lobby, colours.leave));
  await waitForFrame(page, loginShown, 'the login after the logout');
  await page.reload();
  await waitForFrame(page, loginShown, 'the login after the logout and a reload');
  await page.waitForTimeout(500);
  assert.ok(loginShown(await settled(page)), 'a reload after the logout left the login');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a wrong password shows the server\'s words', async () => {
  assert.equal(await postJson(server.port, '/api/auth/signup',
    { username: 'ali', email: 'ali@example.com', password: 'parola123' }), 200);
  const { context, page, first } = await openPage('desktop');
  const form = loginForm(first);
  await press(page, 'desktop', form.email);
  await page.keyboard.type('ali');
  await press(page, 'desktop', form.password);
  await page.keyboard.type('yanlis-parola');

  // With the server away the page can only say that no answer came: that is the width of
  // "Hata: Bağlantı hatası (0)". An error reply whose body was dropped would read the same
  // with its status, "(401)", a little wider; the server's own words are far wider.
  await stopServer(server);
  await page.keyboard.press('Enter');
  const below = form.below;
  const broken = await waitForFrame(page, (img) => statusWidth(img, below) > 0, 'the failed login');
  const brokenWidth = statusWidth(broken, below);

  // The server back on the same address: its refusal, with its words, reaches the page.
  server = await startServer(server.port, server.data);
  await page.keyboard.press('Enter');
  const refused = await waitForFrame(page, (img) => statusWidth(img, below) > 1.5 * brokenWidth,
    'the server\'s refusal (an error reply whose body was dropped shows "Hata: Bağlantı hatası (401)")',
    15000);
  fs.writeFileSync(path.join(shots, 'desktop-wrong-password.png'), await page.screenshot());
  assert.ok(statusWidth(refused, below) > 1.5 * brokenWidth);
  await context.close();
});
