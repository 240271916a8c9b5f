'use strict';
// Instructions per change, repeatable where wall-clock figures are not: vorta-server runs
// under callgrind, one change at a time (so that every loop turn carries one), and the
// counts are read around each part. The kernel's share (writes, loopback delivery) is not
// in them; `perf` over a tools/load run shows that.
//
//   node count.js --server build/load/server/vorta-server [--tables 8] [--changes 400]
//                 [--games 6] [--moves 120] [--keep] [--callgrind-args "--dump-instr=yes"]
//
// Parts: the server idle (its timers; subtracted from the others by time), ready toggles
// (request to the fourth member's "table:state"), and the quick games' person moves (a
// person's draw or throw, with the bot turns that follow in between counted too).
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { io } = require('socket.io-client');
const { request, inParallel, nowMs, sleep } = require('../shared/common');
const servers = require('../shared/servers');

function options(argv) {
  const o = { tables: 8, changes: 400, games: 6, moves: 120, keep: false, callgrindArgs: '' };
  for (let i = 2; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, '').replace(/-(\w)/g, (_, c) => c.toUpperCase());
    if (key === 'keep') { o.keep = true; continue; }
    const value = argv[++i];
    o[key] = ['server', 'callgrindArgs', 'scratch'].includes(key) ? value : Number(value);
  }
  if (!o.server) throw new Error('--server PATH (the vorta-server binary) is required');
  if (o.tables + o.games > 20) throw new Error('--tables and --games may open 20 tables together');
  return o;
}

// Total instructions of the last dump callgrind wrote for `pid`.
function dumpedInstructions(dir, pid) {
  const files = fs.readdirSync(dir).filter((f) => f.startsWith(`callgrind.out.${pid}`));
  let total = 0;
  for (const f of files) {
    const m = /^(?:summary|totals): (\d+)/m.exec(fs.readFileSync(path.join(dir, f), 'utf8'));
    if (m) total += Number(m[1]);
    fs.renameSync(path.join(dir, f), path.join(dir, `done-${f}`));
  }
  return total;
}

class Counter {
  constructor(dir, pid) { Object.assign(this, { dir, pid, n: 0 }); }
  control(args) {
    const said = execFileSync('callgrind_control', [...args, String(this.pid)], { stdio: ['ignore', 'pipe', 'pipe'] }).toString();
    if (!/OK/.test(said)) throw new Error(`callgrind_control ${args.join(' ')}: ${said}`);
  }
  zero() {
    this.control(['-z']);
    this.start = nowMs();
  }
  // Instructions since zero(), and the milliseconds they took.
  read(label) {
    const ms = nowMs() - this.start;
    this.control([`--dump=${++this.n}-${label}`]);
    return { ir: dumpedInstructions(this.dir, this.pid), ms };
  }
}

function openSocket(base, token) {
  return new Promise((resolve, reject) => {
    const s = io(base, { transports: ['websocket'], query: { token }, forceNew: true, reconnection: false, timeout: 60000 });
    s.once('connect', () => resolve(s));
    s.once('connect_error', (e) => { s.close(); reject(e); });
  });
}

const ack = (s, event, payload) => new Promise((r) => s.emit(event, payload, r));

async function signUp(base, name) {
  const r = await request(base, 'POST', '/api/auth/signup', { body: { username: name, email: `${name}@count.test`, password: 'count-password-1' } });
  if (r.status !== 200) throw new Error(`sign-up refused: ${r.status} ${JSON.stringify(r.body)}`);
  return { token: r.body.token, userId: r.body.user.id };
}

async function seatTable(base, people) {
  const [creator, ...rest] = people;
  const made = await request(base, 'POST', '/api/tables', { token: creator.token, body: { capacity: 4 } });
  const tableId = made.body.table._id;
  for (const p of rest.slice(0, 2)) await request(base, 'POST', `/api/tables/${tableId}/join`, { token: p.token });
  const t = { tableId, seated: people.slice(0, 3), ready: [false, false, false], turn: 0, sockets: [], pending: null };
  for (const p of people) {
    const s = await openSocket(base, p.token);
    s.on('table:state', (m) => {
      const w = t.pending;
      const seat = m?.table?.seats?.find((x) => x.seatIndex === w?.seat);
      if (!w || !seat || seat.ready !== w.want || w.got.has(s)) return;
      w.got.add(s);
      if (w.got.size === t.sockets.length) w.resolve();
    });
    await ack(s, 'table:join', { tableId });
    t.sockets.push(s);
  }
  return t;
}

async function toggle(base, t) {
  const who = t.turn++ % 3;
  const want = !t.ready[who];
  const done = new Promise((resolve) => { t.pending = { seat: who, want, got: new Set(), resolve }; });
  const r = await request(base, 'POST', `/api/tables/${t.tableId}/ready`, { token: t.seated[who].token, body: { ready: want } });
  if (r.status !== 200) throw new Error(`ready refused: ${r.status}`);
  t.ready[who] = want;
  await done;
  t.pending = null;
}

async function seatGame(base, [a, b]) {
  const made = await request(base, 'POST', '/api/tables', { token: a.token, body: { capacity: 4, minMoveTime: 60 } });
  const tableId = made.body.table._id;
  await request(base, 'POST', `/api/tables/${tableId}/join`, { token: b.token });
  let table = null;
  for (let i = 0; i < 2; i++) table = (await request(base, 'POST', `/api/tables/${tableId}/ai`, { token: a.token, body: {} })).body.table;
  const g = { gameId: table.currentGame, people: [a, b], waiters: [] };
  for (const p of g.people) {
    p.socket = await openSocket(base, p.token);
    p.socket.on('game:state', (m) => {
      p.doc = m.game;
      if (p.seat === undefined) p.seat = m.game.players.find((x) => x.user?._id === p.userId)?.seat;
      g.waiters = g.waiters.filter((w) => !w(p));
    });
    await ack(p.socket, 'game:join', { gameId: g.gameId });
  }
  return g;
}

// The next state that `test` accepts at any person of the game.
function stateWhere(g, test) {
  for (const p of g.people) if (p.doc && test(p)) return Promise.resolve(p);
  return new Promise((resolve) => g.waiters.push((p) => (test(p) ? (resolve(p), true) : false)));
}

// One person move (a draw, or a throw of the first card accepted) once a person's turn
// has come; resolves when the other person has the state after it.
async function personMove(base, g) {
  const mover = await stateWhere(g, (p) => p.doc.engineState.currentTurnSeat === p.seat && p.doc.status === 'playing');
  const e = mover.doc.engineState;
  const other = g.people.find((p) => p !== mover);
  const tries = e.turnDrawn
    ? e.players.find((x) => x.seat === mover.seat).hand.slice().reverse().map((cardId) => ['KAGITAT', { cardId }])
    : [['DKAL', {}]];
  for (const [action, payload] of tries) {
    const seen = stateWhere(g, (p) => p === other &&
      (p.doc.engineState.turnDrawn !== e.turnDrawn || p.doc.engineState.currentTurnSeat !== e.currentTurnSeat));
    const r = await request(base, 'POST', `/api/games/${g.gameId}/move`, { token: mover.token, body: { action, payload } });
    if (r.status === 200) return seen;
  }
  throw new Error('no card was accepted');
}

async function main() {
  const o = options(process.argv);
  if (o.scratch) fs.mkdirSync(o.scratch, { recursive: true });
  const dir = fs.mkdtempSync(path.join(o.scratch || os.tmpdir(), 'vorta-count-'));
  const args = ['--tool=callgrind', `--callgrind-out-file=${dir}/callgrind.out.%p`, ...o.callgrindArgs.split(' ').filter(Boolean),
    o.server, ...servers.oursArgs(path.join(dir, 'data')), '--pwhash-ops', '1', '--pwhash-mem', '8'];
  const s = await servers.startServer('vorta-server', 'valgrind', args, path.join(dir, 'server.log'));
  const sockets = [];
  try {
    // valgrind's own pid is the server's: it runs the program in its own process.
    const count = new Counter(dir, s.pid);
    const users = await inParallel(Array.from({ length: 4 * o.tables + 2 * o.games }, (_, i) => `cu${i}`), 4, (n) => signUp(s.base, n));
    const tables = [];
    for (let i = 0; i < o.tables; i++) tables.push(await seatTable(s.base, users.slice(4 * i, 4 * i + 4)));
    const games = [];
    for (let i = 0; i < o.games; i++) games.push(await seatGame(s.base, users.slice(4 * o.tables + 2 * i, 4 * o.tables + 2 * i + 2)));
    for (const t of tables) sockets.push(...t.sockets);
    for (const g of games) sockets.push(...g.people.map((p) => p.socket));
    for (const t of tables) for (let k = 0; k < 3; k++) await toggle(s.base, t); // warm

    count.zero();
    await sleep(3000);
    const idle = count.read('idle');
    const idlePerMs = idle.ir / idle.ms;

    count.zero();
    for (let i = 0; i < o.changes; i++) await toggle(s.base, tables[i % tables.length]);
    const toggles = count.read('toggles');
    const perChange = (toggles.ir - idlePerMs * toggles.ms) / o.changes;

    count.zero();
    let moves = 0;
    await Promise.all(games.map(async (g) => {
      while (moves < o.moves) {
        await personMove(s.base, g);
        moves++;
      }
    }));
    const played = count.read('moves');
    const perMove = (played.ir - idlePerMs * played.ms) / moves;

    const k = (x) => `${(x / 1000).toFixed(1)} k`;
    console.log(`count: idle ${k(idlePerMs * 1000)} instructions/s (timers), subtracted below by time`);
    console.log(`count: ready toggle (request to the fourth "table:state"): ${k(perChange)} instructions per change (${o.changes} changes, ${(toggles.ms / o.changes).toFixed(1)} ms each under callgrind)`);
    console.log(`count: game, person move with the bot turns in between: ${k(perMove)} instructions per person move (${moves} moves in ${o.games} games)`);
    console.log(`count: dumps in ${dir} (callgrind_annotate ${dir}/done-callgrind.out.${s.pid}.2)`);
  } finally {
    for (const x of sockets) x.close();
    await servers.stopServer(s);
    if (!o.keep) fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(`count: ${e.stack || e}`);
  process.exit(1);
});
