'use strict';
// The browser client as a person meets it: Debian's Chromium, driven by playwright-core
// (a test peer from npm, tools/npm-peers), opens the page that the real server serves from
// the real wasm build (tools/web) on loopback. The page's files come with their types and
// compressed; the first frame is painted at a phone's size (390 x 844, pixel ratio 3,
// touch) and at a desktop's (1280 x 800), each kept as a screenshot; the offline game is
// started by clicks and by taps, and a hand card dragged by touch; text inserted without key
// events (input methods, on-screen keyboards) reaches the login fields; the manifest and its
// icons are there for a phone's home screen; the canvas follows the viewport and the pixel
// ratio; the offline game's clips play through the browser's audio, and mute; its log and
// its sound setting outlive the page in the browser's storage; once loaded,
// the page starts and the offline game plays with the network cut, and a
// changed file is taken at once; a sign-up survives a reload, and so does the logout; a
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
  return waitForListening(child, data);
}

function waitForListening(child, data) {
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

// A server of its own for a test, on the given folder of the page's files.
async function startServerAt(folder) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'vorta-web-'));
  const child = spawn(serverBinary, ['--address', '127.0.0.1', '--port', '0', '--data', data,
    '--web-root', folder, '--pwhash-ops', '1', '--pwhash-mem', '8'], { stdio: ['ignore', 'pipe', 'pipe'] });
  return waitForListening(child, data);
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

// A request to the server's API with an optional sign-in; resolves with the status and the
// answer's JSON (null when it has none).
function apiRequest(port, method, target, body, token) {
  return new Promise((resolve, reject) => {
    const text = body === undefined ? '' : JSON.stringify(body);
    const headers = { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) };
    if (token) headers.Authorization = `Bearer ${token}`;
    const req = http.request({ host: '127.0.0.1', port, path: target, method, headers }, (res) => {
      let got = '';
      res.on('data', (c) => { got += c; });
      res.on('end', () => {
        let json = null;
        try { json = JSON.parse(got); } catch { json = null; }
        resolve({ status: res.statusCode, json });
      });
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

// The middle of the widest run of a colour along a row between `fromY` and `toY`, in
// screenshot pixels: the button that is drawn widest in that colour there.
function widest(img, match, fromY = 0, toY = img.height) {
  let best = null;
  for (let y = fromY; y < toY; y += 2) {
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

// The offline table's sound button: the green button of its top bar. Lower down the groups'
// frames are drawn in greens of the same kind, and wider.
function soundButton(table) {
  return widest(table, colours.button, 0, Math.floor(table.height * 0.12));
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

// A GET of the server's own answer, body as bytes.
function getBytes(port, target) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: target }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers,
        body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

// The card back's blue, the deck's colour.
const cardBack = (r, g, b) => Math.abs(r - 24) < 14 && Math.abs(g - 44) < 14 && Math.abs(b - 110) < 16;

// An online game in the page at a desktop's size. The person logs in with the form; their
// table fills with bots (through the API, as the waiting room's buttons do) and the lobby
// takes them to the game by itself. On their turn a click on the deck draws, a click on a
// hand card and one on "AT" throw, and the server holds both moves.
test('an online game in the page: the lobby leads to it, a click draws and a click throws', async () => {
  const signed = await apiRequest(server.port, 'POST', '/api/auth/signup',
    { username: 'deniz', email: 'deniz@example.com', password: 'parola123' });
  assert.equal(signed.status, 200);
  const { context, page, errors, first } = await openPage('desktop');
  const form = loginForm(first);
  await press(page, 'desktop', form.email);
  await page.keyboard.type('deniz');
  await press(page, 'desktop', form.password);
  await page.keyboard.type('parola123');
  await page.keyboard.press('Enter');
  await waitForFrame(page, lobbyShown, 'the lobby after the login');
  // A sign-in ends the one before it: the test acts with the page's own, as kept in the
  // browser's storage.
  const token = await page.evaluate(() =>
    Object.entries(localStorage).find(([key]) => key.endsWith('/token'))?.[1]);
  assert.ok(token, 'the page kept no sign-in');

  const made = await apiRequest(server.port, 'POST', '/api/tables', { capacity: 4, minMoveTime: 90 }, token);
  assert.equal(made.status, 200);
  const tableId = made.json.table._id;
  for (let i = 0; i < 3; ++i)
    assert.equal((await apiRequest(server.port, 'POST', `/api/tables/${tableId}/ai`, {}, token)).status, 200);
  // The game screen: a hand of faces and the deck's back.
  await waitForFrame(page, (img) => share(img, colours.card) > 0.02 && widest(img, cardBack)?.run > 30,
    'the game screen after the table filled', 30000);

  const game = async () => (await apiRequest(server.port, 'GET', '/api/games/mine/active', undefined, token)).json.game;
  const mine = (g) => g.engineState.players.find((p) => p.seat === 0);
  const untilGame = async (ready, what, timeoutMs = 30000) => {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      const g = await game();
      if (g && ready(g.engineState)) return g;
      await page.waitForTimeout(200);
    }
    throw new Error(`${what}: not within ${timeoutMs} ms`);
  };
  const onTurn = (e) => e.phase === 'playing' && e.currentTurnSeat === 0;
  await untilGame((e) => onTurn(e) && !e.turnDrawn, 'the person\'s turn');
  await page.waitForTimeout(500); // the screen has drawn the turn
  const before = mine(await game()).hand.length;

  // The deck is the widest run of the card back's blue.
  let shot = png.decode(await page.screenshot());
  await press(page, 'desktop', widest(shot, cardBack));
  await untilGame((e) => onTurn(e) && e.turnDrawn, 'the card drawn', 10000);
  assert.equal(mine(await game()).hand.length, before + 1);

  // A hand card (a face in the bottom rows), then "AT": the first enabled button (the
  // buttons' green) from the top of the right-hand column.
  await page.waitForTimeout(500);
  shot = png.decode(await page.screenshot());
  await press(page, 'desktop', widest(shot, colours.card, Math.floor(shot.height * 0.9)));
  await page.waitForTimeout(500);
  shot = png.decode(await page.screenshot());
  let at = null;
  for (let y = Math.floor(shot.height * 0.3); y < shot.height && !at; y += 2) {
    const row = widest(shot, colours.button, y, y + 1);
    if (row && row.x > shot.width * 0.6 && row.run > 40) at = { x: row.x, y: y + 12 };
  }
  assert.ok(at, 'the AT button was not found');
  await press(page, 'desktop', at);
  await untilGame((e) => !onTurn(e) || !e.turnDrawn, 'the card thrown', 10000);
  assert.equal(mine(await game()).hand.length, before);
  fs.writeFileSync(path.join(shots, 'desktop-online-game.png'), await page.screenshot());
  assert.deepEqual(errors, []);
  await context.close();
});

test('the page can be kept on a phone\'s home screen', async () => {
  const { context, page } = await openPage('phone');
  const href = await page.evaluate(() => document.querySelector('link[rel=manifest]').href);
  const manifest = await getBytes(server.port, new URL(href).pathname);
  assert.equal(manifest.status, 200);
  assert.ok(manifest.headers['content-type'].startsWith('application/manifest+json'));
  const m = JSON.parse(manifest.body.toString('utf8'));
  assert.equal(m.display, 'fullscreen');
  assert.equal(m.orientation, 'portrait');
  assert.equal(new URL(m.start_url, href).href, `${origin}/`);
  // A launcher wants a 192 and a 512 icon, and a maskable one; each is a PNG of its size.
  const sizes = new Set();
  for (const icon of m.icons) {
    const r = await getBytes(server.port, new URL(icon.src, href).pathname);
    assert.equal(r.status, 200, icon.src);
    assert.equal(r.headers['content-type'], 'image/png', icon.src);
    const img = png.decode(r.body);
    assert.equal(`${img.width}x${img.height}`, icon.sizes, icon.src);
    sizes.add(`${icon.sizes} ${icon.purpose}`);
  }
  for (const want of ['192x192 any', '512x512 any', '512x512 maskable'])
    assert.ok(sizes.has(want), `no ${want} icon`);
  await context.close();
});

// The canvas's pixels in the page, and the size they should have.
const canvasSize = (page) => page.evaluate(() => {
  const c = document.getElementById('qtcanvas');
  return { width: c.width, height: c.height, css: c.clientWidth, cssHeight: c.clientHeight,
    ratio: window.devicePixelRatio };
});

for (const [kind, smaller] of [['phone', { width: 360, height: 740 }],
  ['desktop', { width: 1000, height: 700 }]]) {
  test(`the canvas follows the viewport and the pixel ratio (${kind})`, async () => {
    const { context, page } = await openPage(kind);
    const { viewport, deviceScaleFactor: ratio } = viewports[kind];
    let c = await canvasSize(page);
    assert.deepEqual(c, { width: viewport.width * ratio, height: viewport.height * ratio,
      css: viewport.width, cssHeight: viewport.height, ratio });
    await page.setViewportSize(smaller);
    const deadline = Date.now() + 10000;
    while (Date.now() < deadline) {
      c = await canvasSize(page);
      if (c.width === smaller.width * ratio && c.height === smaller.height * ratio) break;
      await page.waitForTimeout(50);
    }
    assert.deepEqual([c.width, c.height], [smaller.width * ratio, smaller.height * ratio]);
    // Qt lays the screen out again for the new size: the login is whole on it.
    await waitForFrame(page, loginShown, `${kind} login after a resize`, 10000);
    await context.close();
  });
}

// Starts the offline game from the login: the offline button, then the setup's start.
async function startOffline(page, kind, login) {
  const offline = widest(login, colours.button, login.height / 2 | 0);
  assert.ok(offline && offline.run > login.width / 2, 'the offline button was not found');
  await press(page, kind, offline);
  const setup = await waitForFrame(page, (img) => {
    const b = widest(img, colours.button);
    return b && b.run > img.width / 8 && b.run < offline.run * 0.7;
  }, `${kind} setup screen`);
  await press(page, kind, widest(setup, colours.button));
  return waitForFrame(page, (img) => share(img, colours.card) > 0.015, `${kind} offline table`);
}

test('once loaded, the page starts and the offline game plays with the network cut; a new version is taken at once', async () => {
  // A copy of the page's folder, so that the test can change a file of it.
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'vorta-web-site-'));
  fs.cpSync(site, copy, { recursive: true, preserveTimestamps: true });
  const own = await startServerAt(copy);
  const at = `http://127.0.0.1:${own.port}`;
  try {
    const context = await browser.newContext(viewports.phone);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`${at}/`);
    await waitForFrame(page, loginShown, 'the first frame');
    // The service worker has kept the page's files once it is active and controls the page.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await waitForFrame(page, loginShown, 'the first frame under the service worker');
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));

    // The network cut: the page starts from the kept files, and the offline game plays.
    await context.setOffline(true);
    const started = Date.now();
    await page.reload();
    const login = await settled(page);
    assert.ok(loginShown(login), 'the login did not show with the network cut');
    figures.push(`phone: first frame with the network cut ${Date.now() - started} ms`);
    await startOffline(page, 'phone', login);
    fs.writeFileSync(path.join(shots, 'phone-offline-network-cut.png'), await page.screenshot());

    // Back online, a changed file is what the page reads at once, and what it keeps.
    await context.setOffline(false);
    const manifestPath = path.join(copy, 'manifest.webmanifest');
    const changed = JSON.parse(fs.readFileSync(manifestPath, 'utf8'));
    changed.short_name = 'Vorta 2';
    fs.writeFileSync(manifestPath, JSON.stringify(changed));
    const later = new Date(Date.now() + 5000);
    fs.utimesSync(manifestPath, later, later);
    const read = () => page.evaluate(() => fetch('manifest.webmanifest').then((r) => r.json()));
    assert.equal((await read()).short_name, 'Vorta 2');
    await context.setOffline(true);
    let kept;
    const deadline = Date.now() + 10000;
    while (Date.now() < deadline && (kept = (await read()).short_name) !== 'Vorta 2')
      await page.waitForTimeout(50);
    assert.equal(kept, 'Vorta 2', 'the kept copy is still the old version');
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await stopServer(own);
    fs.rmSync(own.data, { recursive: true, force: true });
    fs.rmSync(copy, { recursive: true, force: true });
  }
});

// The hand's rows in a screenshot of the table, each given by its middle: the lowest two
// bands of card faces are the first and the second row (the deal fills the first and puts
// the rest in the second), and the third lies as far below the second.
function handRows(img) {
  const rowShare = (y) => {
    let hits = 0;
    for (let x = 0; x < img.width; x += 2) if (colours.card(...img.pixel(x, y))) ++hits;
    return hits / (img.width / 2);
  };
  const bands = [];
  for (let y = img.height / 2 | 0; y < img.height; ++y) {
    if (rowShare(y) < 0.02) continue;
    const last = bands[bands.length - 1];
    if (last && last.bottom === y - 1) last.bottom = y;
    else bands.push({ top: y, bottom: y });
  }
  const rows = bands.filter((b) => b.bottom - b.top > img.height / 40);
  assert.ok(rows.length >= 2, `the hand's rows were not found (${rows.length})`);
  const [one, two] = rows.slice(-2).map((b) => (b.top + b.bottom) / 2 | 0);
  let left = 0;
  while (!colours.card(...img.pixel(left, one))) ++left;
  let right = left;
  while (colours.card(...img.pixel(right, one))) ++right;
  return { first: one, second: two, third: two + (two - one), cardX: (left + right) / 2 | 0, rowShare };
}

test('a hand card dragged by touch at a phone\'s size moves to the slot where it is let go', async () => {
  const { context, page, errors, first } = await openPage('phone');
  await startOffline(page, 'phone', first);
  // The deal has come to rest; the move's clock keeps running, so the screen never settles.
  const hand = handRows(await settled(page, 3000));
  assert.ok(hand.rowShare(hand.third) < 0.01, 'the third row of the hand is not empty');
  const cdp = await context.newCDPSession(page);
  const scale = viewports.phone.deviceScaleFactor;
  const from = { x: hand.cardX / scale, y: hand.first / scale };
  const to = { x: hand.cardX / scale, y: hand.third / scale };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [from] });
  for (let i = 1; i <= 8; ++i) {
    const point = { x: from.x, y: from.y + (to.y - from.y) * i / 8 };
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [point] });
    await page.waitForTimeout(16);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const after = await waitForFrame(page, (img) => handRows(img).rowShare(hand.third) > 0.03,
    'the card in the hand\'s third row', 10000);
  fs.writeFileSync(path.join(shots, 'phone-touch-drag.png'), await page.screenshot());
  // The card left the first row: one card fewer there.
  assert.ok(handRows(after).rowShare(hand.first) < hand.rowShare(hand.first));
  assert.deepEqual(errors, []);
  await context.close();
});

test('text inserted without key events reaches the login fields, Turkish letters whole', async () => {
  const { context, page, errors, first } = await openPage('phone');
  const form = loginForm(first);
  const cdp = await context.newCDPSession(page);
  // The user name as an input method gives it: a word composed, then committed.
  await press(page, 'phone', form.username);
  await cdp.send('Input.insertText', { text: 'ayşe' });
  await cdp.send('Input.imeSetComposition', { text: 'ğü', selectionStart: 2, selectionEnd: 2 });
  await cdp.send('Input.insertText', { text: 'ğül' });
  // The e-mail by keys, which must not arrive twice.
  await press(page, 'phone', form.email);
  await page.keyboard.type('ayse.gul@example.com');
  await press(page, 'phone', form.password);
  await cdp.send('Input.insertText', { text: 'çğıöşü İĞŞ' });
  await press(page, 'phone', form.signUp);
  await waitForFrame(page, lobbyShown, 'the lobby after the sign-up');
  // The server has the account as typed: both names log in with the password.
  for (const login of ['ayşeğül', 'ayse.gul@example.com'])
    assert.equal(await postJson(server.port, '/api/auth/login',
      { emailOrUsername: login, password: 'çğıöşü İĞŞ' }), 200, login);
  assert.deepEqual(errors, []);
  await context.close();
});

// Watches the page's audio from the start: the clips decoded, the sources started (with
// their clip's length) and the output's gain.
function watchAudio() {
  window.audioSeen = { decoded: 0, started: [], gains: [] };
  const decode = BaseAudioContext.prototype.decodeAudioData;
  BaseAudioContext.prototype.decodeAudioData = function (...args) {
    return decode.apply(this, args).then((buffer) => {
      ++window.audioSeen.decoded;
      return buffer;
    });
  };
  const gain = BaseAudioContext.prototype.createGain;
  BaseAudioContext.prototype.createGain = function (...args) {
    const node = gain.apply(this, args);
    window.audioSeen.gains.push(node);
    return node;
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    window.audioSeen.started.push(this.buffer.duration);
    return start.apply(this, args);
  };
}

// Waits for a condition in the page; a failure names it and keeps the screen.
async function until(page, condition, arg, what, timeoutMs = 10000) {
  try {
    await page.waitForFunction(condition, arg, { timeout: timeoutMs });
  } catch (e) {
    const file = path.join(shots, `failed-${what.replace(/\W+/g, '-')}.png`);
    fs.writeFileSync(file, await page.screenshot());
    throw new Error(`${what}: not within ${timeoutMs} ms (last screen: ${file})`);
  }
}

test('the offline game\'s clips play through the browser\'s audio, and mute', async () => {
  const context = await browser.newContext(viewports.desktop);
  await context.addInitScript(watchAudio);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${origin}/`);
  await waitForFrame(page, loginShown, 'the first frame');
  const table = await startOffline(page, 'desktop', await settled(page));
  const seen = () => page.evaluate(() => ({ decoded: window.audioSeen.decoded,
    started: window.audioSeen.started.length,
    gain: window.audioSeen.gains.map((g) => g.gain.value) }));
  // All seven clips, WAV and MP3 alike, decode.
  await until(page, () => window.audioSeen.decoded === 7, null, 'the seven clips decoded');
  // A card drawn from the deck ("DESTEDEN AL", the first yellow button) sounds.
  const before = (await seen()).started;
  await press(page, 'desktop', widest(table, colours.login, table.height / 2 | 0));
  await until(page, (n) => window.audioSeen.started.length > n, before, 'a clip started');
  assert.deepEqual((await seen()).gain, [1]);
  // The sound button (the green one in the top bar, beside "ÇIKIŞ") mutes the output, and a
  // second press brings it back.
  const sound = soundButton(table);
  await press(page, 'desktop', sound);
  await until(page, () => window.audioSeen.gains[0].gain.value === 0, null, 'the output muted');
  await press(page, 'desktop', sound);
  await until(page, () => window.audioSeen.gains[0].gain.value === 1, null, 'the output back');
  assert.deepEqual(errors, []);
  await context.close();
});

// The paths the page keeps in the browser's storage under the program's data folder.
const keptFiles = (page, folder) => page.evaluate((db) => new Promise((resolve) => {
  const open = indexedDB.open(db);
  open.onerror = () => resolve([]);
  open.onsuccess = () => {
    const names = open.result.objectStoreNames;
    if (!names.contains('FILE_DATA')) return resolve([]);
    const keys = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
    keys.onsuccess = () => resolve(keys.result.map(String));
  };
}), folder);

test('the offline game\'s log and its sound setting outlive the page', async () => {
  const context = await browser.newContext(viewports.desktop);
  await context.addInitScript(watchAudio);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const logs = [];
  page.on('console', (m) => {
    const found = /^LOG DOSYASI: (.*)$/.exec(m.text());
    if (found) logs.push(found[1]);
  });
  const offlineTable = async () => {
    await page.goto(`${origin}/`);
    await waitForFrame(page, loginShown, 'the first frame');
    return startOffline(page, 'desktop', await settled(page));
  };
  const table = await offlineTable();
  await until(page, () => window.audioSeen.gains.length === 1, null, 'the page\'s sound');
  await press(page, 'desktop', soundButton(table));
  await until(page, () => window.audioSeen.gains[0].gain.value === 0, null, 'the output muted');
  assert.equal(logs.length, 1);
  const folder = path.dirname(logs[0]);
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline && !(await keptFiles(page, folder)).includes(logs[0]))
    await page.waitForTimeout(200);
  assert.ok((await keptFiles(page, folder)).includes(logs[0]), `${logs[0]} was not kept`);

  // A new start of the page: the setting is read back (the sound starts muted) and the
  // first log is still there beside the new one.
  await offlineTable();
  await until(page, () => window.audioSeen.gains.length === 1 &&
    window.audioSeen.gains[0].gain.value === 0, null, 'the sound muted from the start');
  assert.equal(logs.length, 2);
  assert.ok((await keptFiles(page, folder)).includes(logs[0]), 'the first log was lost');
  assert.deepEqual(errors, []);
  await context.close();
});
