'use strict';
// One worker process of the crowd run (a process, so that its sockets count against a
// descriptor limit of its own). It owns whole games (every person of each game, so that
// a move's arrival at the other people is judged on one clock) and a share of the lobby. Each
// connection leaves from one of the given loopback source addresses in turn: one address
// gives only some 28,000 source ports.
//
// A person at a game waits 2-8 s (`think`) after its turn comes, draws from the deck, looks
// at the card for a moment and throws the first card the server accepts; the bots in the
// free seats are the server's own. A lobby member joins the lobby and asks for the table list
// as the client does (again every 7 s, and the list at every "lobby:update"), hears presence,
// and now and then goes away and comes back (the driver says how many a second).
const http = require('node:http');
const { monitorEventLoopDelay } = require('node:perf_hooks');
const { io } = require('socket.io-client');
const { nowMs, sleep, inParallel } = require('../shared/common');

const PUSH_TIMEOUT_MS = 5000;
const LOBBY_TICK_MS = 7000;
const LOOK_MS = [300, 1000]; // between a person's draw and its throw
const { base, addresses, changesFrom, oldClientShare } = JSON.parse(process.env.VORTA_WORKER_DATA);
const url = new URL(base);

// One keep-alive pool per source address for the moves.
// Few enough that the server's descriptors go to the players' sockets.
const agents = addresses.map((localAddress) => new http.Agent({ keepAlive: true, maxSockets: 16, timeout: 5000, localAddress }));
let turnOfAddress = 0;
function nextAddress() {
  return turnOfAddress++ % addresses.length;
}

const games = []; // { gameId, people: [person], pending, busy, over }
const lobby = []; // { token, userId, socket, online, old, tick }
let acting = false;
let think = [2000, 8000];
let out = freshOut();
const connectErrors = {}; // why connections failed, over the whole run

function freshOut() {
  return {
    other: [], http: [], moves: 0, refused: 0, refusals: {}, lost: 0, errors: 0, connectFailures: 0,
    presenceFrames: 0, presenceBytes: 0, presenceChanges: 0, churned: 0, reconnectMs: [], finished: 0, stuck: 0,
    listMs: [], listGets: 0, listBytes: 0,
  };
}

function request(addressIndex, method, path, { token, body } = {}) {
  const data = body === undefined ? null : Buffer.from(JSON.stringify(body));
  const headers = { Accept: 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  if (data) {
    headers['Content-Type'] = 'application/json';
    headers['Content-Length'] = data.length;
  }
  return new Promise((resolve) => {
    const req = http.request({ host: url.hostname, port: url.port, path, method, headers, agent: agents[addressIndex] }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const raw = Buffer.concat(chunks);
        let parsed = null;
        try { parsed = JSON.parse(raw.toString('utf8')); } catch { parsed = null; }
        resolve({ status: res.statusCode, body: parsed, bytes: raw.length });
      });
      res.on('error', () => resolve({ status: 0, body: null }));
    });
    req.on('error', () => resolve({ status: 0, body: null }));
    if (data) req.write(data);
    req.end();
  });
}

function openSocket(token, addressIndex) {
  return new Promise((resolve) => {
    const s = io(base, {
      transports: ['websocket'], query: { token }, forceNew: true, reconnection: false, timeout: 60000,
      localAddress: addresses[addressIndex],
    });
    s.once('connect', () => resolve(s));
    s.once('connect_error', (e) => {
      const why = String(e?.message ?? e).slice(0, 80);
      connectErrors[why] = (connectErrors[why] ?? 0) + 1;
      s.close();
      resolve(null);
    });
  });
}

function emitWithAck(socket, event, payload) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), 30000);
    socket.emit(event, payload, (ack) => { clearTimeout(timer); resolve(ack); });
  });
}

// ---- games ---------------------------------------------------------------------------

function engineOf(doc) {
  return doc?.engineState ?? {};
}

function seatOf(doc, userId) {
  const p = (doc?.players ?? []).find((x) => (x?.user?._id ?? x?.user) === userId);
  return p ? p.seat : undefined;
}

function handOf(doc, seat) {
  const own = (engineOf(doc).players ?? []).find((p) => p?.seat === seat);
  return Array.isArray(own?.hand) ? own.hand : [];
}

function onState(game, person, message) {
  const doc = message?.game;
  if (!doc) return;
  if (person.seat === undefined) person.seat = seatOf(doc, person.userId);
  person.doc = doc;
  const m = game.pending;
  if (m && person !== m.mover && !m.arrived.has(person)) {
    m.arrived.set(person, nowMs());
    if (m.arrived.size === game.people.length - 1) m.resolve();
  }
  if ((doc.status === 'finished' || engineOf(doc).phase === 'gameEnd') && !game.over) {
    game.over = true;
    out.finished++;
  }
  nudge(game);
}

function nudge(game) {
  if (!acting || game.busy || game.over) return;
  const mover = game.people.find((p) => p.doc && engineOf(p.doc).currentTurnSeat === p.seat && engineOf(p.doc).phase === 'playing');
  if (!mover) return;
  game.busy = true;
  play(game, mover).catch(() => { out.errors++; }).finally(() => {
    game.busy = false;
    nudge(game);
  });
}

async function timedMove(game, person, action, payload) {
  let resolve;
  const done = new Promise((r) => { resolve = r; });
  const m = { mover: person, start: nowMs(), arrived: new Map(), resolve };
  game.pending = m;
  const reply = await request(person.address, 'POST', `/api/games/${game.gameId}/move`, { token: person.token, body: { action, payload } });
  const httpMs = nowMs() - m.start;
  if (reply.status !== 200) {
    game.pending = null;
    out.refused++;
    const why = `${action}: ${reply.status} ${reply.body?.error ?? ''}`;
    out.refusals[why] = (out.refusals[why] ?? 0) + 1;
    return null;
  }
  if (reply.body?.game) person.doc = reply.body.game;
  let timer;
  const how = await Promise.race([done, new Promise((r) => { timer = setTimeout(() => r('timeout'), PUSH_TIMEOUT_MS); })]);
  clearTimeout(timer);
  game.pending = null;
  out.http.push(httpMs);
  if (how === 'timeout') {
    out.lost += game.people.length - 1 - m.arrived.size;
  } else {
    out.moves++;
    out.other.push(Math.max(...m.arrived.values()) - m.start);
  }
  return reply.body?.game ?? null;
}

async function play(game, person) {
  const e = engineOf(person.doc);
  await sleep(e.turnDrawn ? LOOK_MS[0] + Math.random() * (LOOK_MS[1] - LOOK_MS[0]) : think[0] + Math.random() * (think[1] - think[0]));
  if (!acting) return;
  let doc = person.doc;
  if (engineOf(doc).currentTurnSeat !== person.seat) return;
  if (!engineOf(doc).turnDrawn) {
    doc = await timedMove(game, person, 'DKAL', {});
    if (!doc) return;
    await sleep(LOOK_MS[0] + Math.random() * (LOOK_MS[1] - LOOK_MS[0]));
    if (!acting) return;
  }
  for (const cardId of handOf(person.doc, person.seat).slice().reverse().slice(0, 6)) {
    if (!acting) return;
    if (await timedMove(game, person, 'KAGITAT', { cardId })) return;
  }
  // Nothing was accepted: the turn's timer moves for this person; its push nudges again.
  out.stuck++;
  await sleep(1000);
}

async function addGame(game) {
  game.pending = null;
  game.busy = false;
  game.over = false;
  for (const person of game.people) {
    person.address = nextAddress();
    const s = await openSocket(person.token, person.address);
    if (!s) {
      out.connectFailures++;
      continue;
    }
    person.socket = s;
    s.on('game:state', (m) => onState(game, person, m));
    const ack = await emitWithAck(s, 'game:join', { gameId: game.gameId });
    if (!ack || ack.error) {
      out.connectFailures++;
      const why = `game:join: ${JSON.stringify(ack)}`.slice(0, 80);
      connectErrors[why] = (connectErrors[why] ?? 0) + 1;
    }
  }
  games.push(game);
  nudge(game);
}

// ---- the lobby -------------------------------------------------------------------------

function joinLobby(member) {
  // A client that takes presence as changes says so; an old one sends an empty object.
  member.socket.emit('lobby:join', member.old ? {} : { presenceChanges: true });
}

// A lobby member asks for the table list as the client does: at each "lobby:update" and
// each tick, one request at a time, and one more when asked again meanwhile.
async function refreshTables(member) {
  if (member.refreshing) {
    member.again = true;
    return;
  }
  member.refreshing = true;
  do {
    member.again = false;
    const began = nowMs();
    const r = await request(member.address, 'GET', '/api/tables', { token: member.token });
    if (!member.online) break;
    out.listMs.push(nowMs() - began);
    out.listGets++;
    out.listBytes += r.bytes ?? 0;
  } while (member.again);
  member.refreshing = false;
}

async function connectMember(member) {
  member.address = member.address ?? nextAddress();
  const s = await openSocket(member.token, member.address);
  if (!s) {
    out.connectFailures++;
    return false;
  }
  member.socket = s;
  member.online = true;
  const count = (bytes) => { out.presenceFrames++; out.presenceBytes += bytes; };
  s.on('presence:update', (p) => count(JSON.stringify(p).length));
  if (changesFrom) s.on(changesFrom, (p) => { out.presenceChanges++; count(JSON.stringify(p).length); });
  s.on('lobby:update', () => refreshTables(member));
  joinLobby(member);
  refreshTables(member);
  member.tick = setInterval(() => {
    if (!member.online) return;
    joinLobby(member);
    refreshTables(member);
  }, LOBBY_TICK_MS);
  return true;
}

function disconnectMember(member) {
  member.online = false;
  clearInterval(member.tick);
  member.socket?.close();
  member.socket = null;
}

// Sends `count` online members away; each comes back 1-3 s later.
function churn(count) {
  const here = lobby.filter((m) => m.online);
  let sent = 0;
  for (; sent < count && here.length > 0; sent++) {
    const [m] = here.splice(Math.floor(Math.random() * here.length), 1);
    disconnectMember(m);
    out.churned++;
    setTimeout(async () => {
      const began = nowMs();
      if (await connectMember(m)) out.reconnectMs.push(nowMs() - began);
    }, 1000 + Math.random() * 2000);
  }
  return { churned: sent };
}

// ---- commands ----------------------------------------------------------------------------

async function add({ newGames, members }) {
  const started = nowMs();
  const failuresBefore = out.connectFailures;
  await inParallel(newGames, 16, addGame);
  await inParallel(members, 32, async (m) => {
    const member = { token: m.token, userId: m.userId, old: Math.random() < oldClientShare };
    lobby.push(member);
    await connectMember(member);
  });
  return { seconds: (nowMs() - started) / 1000, failures: out.connectFailures - failuresBefore, sockets: countSockets(), connectErrors };
}

function countSockets() {
  let n = lobby.filter((m) => m.online).length;
  for (const g of games) n += g.people.filter((p) => p.socket?.connected).length;
  return n;
}

let lag = null;
function start({ thinkMs }) {
  think = thinkMs;
  acting = true;
  games.forEach(nudge);
  return true;
}

function measureBegin() {
  out = freshOut();
  lag = monitorEventLoopDelay({ resolution: 5 });
  lag.enable();
  return true;
}

function measureEnd() {
  lag.disable();
  const result = { ...out, loopDelayP99: lag.percentile(99) / 1e6, sockets: countSockets(), lobbyOnline: lobby.filter((m) => m.online).length };
  return result;
}

async function stop() {
  acting = false;
  const until = nowMs() + PUSH_TIMEOUT_MS + 500;
  while (games.some((g) => g.busy) && nowMs() < until) await sleep(50);
  return true;
}

function close() {
  acting = false;
  for (const m of lobby) disconnectMember(m);
  for (const g of games) for (const p of g.people) p.socket?.close();
  for (const a of agents) a.destroy();
  return true;
}

const commands = { add, start, measureBegin, measureEnd, churn: ({ count }) => churn(count), stop, close };
process.on('message', async (msg) => {
  try {
    process.send({ id: msg.id, result: await commands[msg.cmd](msg) });
  } catch (e) {
    process.send({ id: msg.id, error: String((e && e.stack) || e) });
  }
  if (msg.cmd === 'close') setTimeout(() => process.exit(0), 500);
});
process.on('disconnect', () => process.exit(0));
