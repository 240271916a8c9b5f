'use strict';
// One worker thread of the game phase: it owns whole games (both people of each game), so
// that the arrival of a move's "game:state" at every person is judged on one clock. Each
// person plays a plain scripted turn (draw from the deck, then throw a card the server
// accepts); the bots at the other seats are the server's own.
const { parentPort, workerData } = require('node:worker_threads');
const { monitorEventLoopDelay } = require('node:perf_hooks');
const { io } = require('socket.io-client');
const { request, nowMs, sleep, inParallel } = require('../shared/common');

const PUSH_TIMEOUT_MS = 3000;
const { base, games } = workerData; // games: [{ gameId, people: [{ token, userId }] }]
const sockets = [];
let acting = false; // moves are made only inside the timed window
let think = [5, 25]; // a person's pause before a move, ms (from, to)

const out = { other: [], all: [], http: [], moves: 0, refused: 0, refusals: {}, lost: 0, finished: 0 };

// The game document a person reads: `players` with each seat's user, `engineState` with
// that person's own `hand` only.
function engineOf(doc) {
  return doc?.engineState ?? {};
}

function seatOf(doc, userId) {
  const p = (doc?.players ?? []).find((x) => (x?.user?._id ?? x?.user) === userId);
  return p ? p.seat : undefined;
}

function handOf(engine, seat) {
  const own = (engine.players ?? []).find((p) => p?.seat === seat);
  return Array.isArray(own?.hand) ? own.hand : [];
}

function isOver(doc) {
  return doc?.status === 'finished' || engineOf(doc).phase === 'gameEnd';
}

function openSocket(token) {
  return new Promise((resolve, reject) => {
    const s = io(base, { transports: ['websocket'], query: { token }, forceNew: true, reconnection: false, timeout: 20000 });
    s.once('connect', () => resolve(s));
    s.once('connect_error', (e) => { s.close(); reject(e); });
    sockets.push(s);
  });
}

function onState(game, person, message) {
  const doc = message?.game;
  if (!doc) return;
  person.doc = doc;
  const m = game.pending;
  if (m && !m.arrived.has(person) && nowMs() >= m.start) {
    m.arrived.set(person, nowMs());
    if (m.arrived.size === game.people.length) m.resolve();
  }
  if (isOver(doc) && !game.over) {
    game.over = true;
    out.finished++;
  }
  nudge(game);
}

// Starts the next scripted move when it is one of this game's people's turn.
function nudge(game) {
  if (!acting || game.busy || game.over) return;
  const mover = game.people.find((p) => p.doc && engineOf(p.doc).currentTurnSeat === p.seat);
  if (!mover) return;
  game.busy = true;
  play(game, mover).catch(() => {}).finally(() => {
    game.busy = false;
    nudge(game);
  });
}

async function timedMove(game, person, action, payload) {
  let resolve;
  const done = new Promise((r) => { resolve = r; });
  const m = { start: nowMs(), arrived: new Map(), resolve };
  game.pending = m;
  const reply = await request(base, 'POST', `/api/games/${game.gameId}/move`, { token: person.token, body: { action, payload } });
  const httpMs = nowMs() - m.start;
  if (reply.status !== 200) {
    game.pending = null;
    out.refused++;
    const why = `${action}: ${reply.status} ${reply.body?.error ?? ''}`;
    out.refusals[why] = (out.refusals[why] ?? 0) + 1;
    return { ok: false, doc: null };
  }
  let timer;
  const timedOut = new Promise((r) => { timer = setTimeout(() => r('timeout'), PUSH_TIMEOUT_MS); });
  const how = await Promise.race([done, timedOut]);
  clearTimeout(timer);
  game.pending = null;
  if (how === 'timeout') {
    out.lost += game.people.length - m.arrived.size;
  } else {
    out.moves++;
    out.http.push(httpMs);
    const others = game.people.filter((p) => p !== person).map((p) => m.arrived.get(p) - m.start);
    out.other.push(Math.max(...others));
    out.all.push(Math.max(...[...m.arrived.values()].map((t) => t - m.start)));
    if (process.env.VORTA_LOAD_DEBUG && out.all[out.all.length - 1] > 100)
      console.error(`slow ${action}: http ${httpMs.toFixed(1)} ms, arrivals ${[...m.arrived.values()].map((t) => (t - m.start).toFixed(1)).join(', ')}`);
  }
  return { ok: true, doc: reply.body?.game };
}

// One turn step of a person: draw when not drawn yet, else throw the first card the server
// accepts (a card that could be laid off is refused, so the next one is tried).
async function play(game, person) {
  await sleep(think[0] + Math.random() * (think[1] - think[0]));
  if (!acting) return;
  const e = engineOf(person.doc);
  if (e.currentTurnSeat !== person.seat) return;
  if (!e.turnDrawn) {
    const r = await timedMove(game, person, 'DKAL', {});
    if (r.ok) return;
  }
  const hand = handOf(engineOf(person.doc), person.seat);
  for (const cardId of hand.slice().reverse().slice(0, 6)) {
    if (!acting) return;
    const r = await timedMove(game, person, 'KAGITAT', { cardId });
    if (r.ok) return;
  }
  // Nothing was accepted: the turn's timer moves for this person; wait for its push.
  game.stuck = (game.stuck ?? 0) + 1;
  await sleep(1000);
}

function onChat(game, person, message) {
  const c = game.chat;
  if (!c || message?.text !== c.text || c.arrived.has(person)) return;
  c.arrived.set(person, nowMs());
  if (c.arrived.size === game.people.length) c.resolve();
}

// The game room's own relay without the engine: one person's "game:chat" to both people.
async function chat({ durationMs, periodMs }) {
  const result = { other: [], lost: 0, refused: 0 };
  const deadline = nowMs() + durationMs;
  await Promise.all(games.map(async (game, g) => {
    await sleep(Math.random() * periodMs);
    for (let n = 0; nowMs() < deadline; n++) {
      const speaker = game.people[n % game.people.length];
      let resolve;
      const done = new Promise((r) => { resolve = r; });
      const c = { text: `yük ${g}.${n}`, start: nowMs(), arrived: new Map(), resolve };
      game.chat = c;
      const ack = await new Promise((r) => speaker.socket.emit('game:chat', { gameId: game.gameId, text: c.text }, r));
      if (!ack || ack.error) {
        result.refused++;
      } else {
        let timer;
        const how = await Promise.race([done, new Promise((r) => { timer = setTimeout(() => r('timeout'), PUSH_TIMEOUT_MS); })]);
        clearTimeout(timer);
        if (how === 'timeout') result.lost += game.people.length - c.arrived.size;
        else result.other.push(Math.max(...game.people.filter((p) => p !== speaker).map((p) => c.arrived.get(p) - c.start)));
      }
      game.chat = null;
      await sleep(periodMs * (0.5 + Math.random()));
    }
  }));
  return result;
}

async function connect() {
  await inParallel(games, 8, async (game) => {
    game.pending = null;
    game.busy = false;
    game.over = false;
    for (const person of game.people) {
      const s = await openSocket(person.token);
      person.socket = s;
      s.on('game:state', (m) => {
        if (person.seat === undefined) person.seat = seatOf(m?.game, person.userId);
        onState(game, person, m);
      });
      s.on('game:chat', (m) => onChat(game, person, m));
      const ack = await new Promise((r) => s.emit('game:join', { gameId: game.gameId }, r));
      if (!ack || ack.error) throw new Error(`game:join refused: ${JSON.stringify(ack)}`);
    }
  });
  // Open this worker's keep-alive connections now, all at once and untimed: opened inside
  // the timed part, a burst of new connections overflows the server's listen backlog and
  // the dropped SYNs come back a second later.
  const people = games.flatMap((g) => g.people.map((p) => ({ g, p })));
  await Promise.all(people.map(({ g, p }) => request(base, 'GET', `/api/games/${g.gameId}`, { token: p.token })));
  return { sockets: sockets.length };
}

async function run({ durationMs, thinkMs }) {
  think = thinkMs;
  Object.assign(out, { other: [], all: [], http: [], moves: 0, refused: 0, refusals: {}, lost: 0 });
  for (const g of games) g.stuck = 0;
  // How late this thread's own event loop ran its callbacks: a push that arrives while the
  // thread is busy with other games waits that long before it is timed.
  const lag = monitorEventLoopDelay({ resolution: 1 });
  lag.enable();
  acting = true;
  games.forEach(nudge);
  await sleep(durationMs);
  acting = false;
  lag.disable();
  out.loopDelayP99 = lag.percentile(99) / 1e6;
  // Let the moves in flight finish and be counted.
  const until = nowMs() + PUSH_TIMEOUT_MS + 500;
  while (games.some((g) => g.busy) && nowMs() < until) await sleep(20);
  return { ...out, stuck: games.reduce((n, g) => n + (g.stuck ?? 0), 0) };
}

const commands = { connect, run, chat };
parentPort.on('message', async (msg) => {
  if (msg.cmd === 'close') {
    sockets.forEach((s) => s.close());
    parentPort.postMessage({ id: msg.id, result: true });
    return;
  }
  try {
    parentPort.postMessage({ id: msg.id, result: await commands[msg.cmd](msg) });
  } catch (e) {
    parentPort.postMessage({ id: msg.id, error: String((e && e.stack) || e) });
  }
});
