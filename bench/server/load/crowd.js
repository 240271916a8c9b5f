'use strict';
// The crowd run: how many players one server process holds. N players are connected and
// signed in; 80 % of them sit at tables in games at a person's pace (2-8 s after the turn
// comes, bots in the free seats), the rest are in the lobby, where people come and go. The
// crowd grows step by step (--sizes), and each step is measured once it has settled:
// move -> "game:state" at the other people of the game, the move's answer, /health, pushes
// lost, the server's CPU (user and kernel), its resident memory, and the machine's load.
// vorta-server runs every step first, then the socket.io reference the same way, for as far
// as it goes (a step whose pushes it loses or whose p99 passes --give-up ms ends its run).
//
//   node crowd.js --server build/load/server/vorta-server [--sizes 5000,10000,20000,50000]
//                 [--servers vorta,reference] [--workers 8] [--measure 30] [--settle 15]
//                 [--think 2000,8000] [--churn 0.01] [--old-clients 0.1] [--give-up 5000]
//                 [--at-tables 0.8]   (0: everybody idle in the lobby, for memory per idle player)
//                 [--time-limit 3600] [--json out.json] [--keep] [--scratch DIR]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ProcessPool } = require('../shared/pool');
const { request, inParallel, summary, nowMs, sleep } = require('../shared/common');
const { KeepAliveConnection } = require('../shared/raw-http');
const servers = require('../shared/servers');

function options(argv) {
  const o = {
    sizes: '5000,10000,20000,50000', servers: 'vorta,reference', workers: 8, measure: 30, settle: 15,
    think: '2000,8000', churn: 0.01, oldClients: 0.1, giveUp: 5000, timeLimit: 3600, keep: false, atTables: 0.8,
    addressesPerSource: 14000,
  };
  for (let i = 2; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, '').replace(/-(\w)/g, (_, c) => c.toUpperCase());
    if (key === 'keep') { o.keep = true; continue; }
    const value = argv[++i];
    o[key] = ['server', 'json', 'scratch', 'sizes', 'servers', 'think'].includes(key) ? value : Number(value);
  }
  if (!o.server) throw new Error('--server PATH (the vorta-server binary) is required');
  o.sizeList = String(o.sizes).split(',').map(Number).filter((n) => n > 0).sort((a, b) => a - b);
  o.thinkMs = String(o.think).split(',').map(Number);
  o.serverList = String(o.servers).split(',').filter(Boolean);
  for (const s of o.serverList) if (!['vorta', 'reference'].includes(s)) throw new Error(`--servers: unknown ${s}`);
  return o;
}

const PASSWORD = 'load-password-1';
const f1 = (x) => (Number.isFinite(x) ? x.toFixed(1) : '-');
const f0 = (x) => (Number.isFinite(x) ? x.toFixed(0) : '-');

// The users are signed up once, before anything is timed.
async function signUpAll(base, count) {
  const names = Array.from({ length: count }, (_, i) => `cr${String(i).padStart(5, '0')}`);
  const started = nowMs();
  const users = await inParallel(names, 48, async (name) => {
    for (let attempt = 0; ; attempt++) {
      const r = await request(base, 'POST', '/api/auth/signup', { body: { username: name, email: `${name}@crowd.test`, password: PASSWORD } });
      if (r.status === 200) return { token: r.body.token, userId: r.body.user.id };
      if (attempt >= 3) throw new Error(`sign-up of ${name} refused: ${r.status} ${JSON.stringify(r.body)}`);
      await sleep(200);
    }
  });
  return { users, seconds: (nowMs() - started) / 1000 };
}

// People per table in turn: four, three or two, bots in the seats left.
const PEOPLE = [4, 3, 2];

async function seatGame(base, people) {
  const post = async (p, token, body) => {
    const r = await request(base, 'POST', p, { token, body });
    if (r.status !== 200) throw new Error(`${p} refused: ${r.status} ${JSON.stringify(r.body)}`);
    return r.body.table;
  };
  let table = await post('/api/tables', people[0].token, { capacity: 4, minMoveTime: 90 });
  const tableId = table._id;
  for (const p of people.slice(1)) table = await post(`/api/tables/${tableId}/join`, p.token);
  for (let seat = people.length; seat < 4; seat++) table = await post(`/api/tables/${tableId}/ai`, people[0].token, {});
  if (!table?.currentGame) throw new Error(`a full table started no game: ${JSON.stringify(table)}`);
  return { gameId: table.currentGame, people: people.map((p) => ({ token: p.token, userId: p.userId })) };
}

// The newcomers of one step: 80 % to new tables, the rest to the lobby.
function splitNewcomers(users, atTables) {
  const groups = [];
  let i = 0;
  let k = 0;
  while (i < atTables) {
    const n = Math.min(PEOPLE[k++ % PEOPLE.length], atTables - i);
    if (n < 2) break;
    groups.push(users.slice(i, i + n));
    i += n;
  }
  return { groups, lobby: users.slice(i) };
}

// /health on one keep-alive connection, every 100 ms, while the step is measured.
function healthProbe(base) {
  const u = new URL(base);
  const req = Buffer.from(`GET /health HTTP/1.1\r\nHost: ${u.host}\r\nConnection: keep-alive\r\n\r\n`, 'latin1');
  const c = new KeepAliveConnection(u.hostname, Number(u.port), req);
  const latencies = [];
  let errors = 0;
  let running = true;
  const done = (async () => {
    while (running) {
      const began = nowMs();
      try {
        const r = await c.once();
        if (r.status === 200) latencies.push(r.ms);
        else errors++;
      } catch {
        errors++;
      }
      await sleep(Math.max(0, 100 - (nowMs() - began)));
    }
  })();
  return async () => {
    running = false;
    await done;
    c.close();
    return { ...summary(latencies), errors };
  };
}

// The soft limit of open descriptors of a process, from /proc/<pid>/limits.
function descriptorLimit(pid) {
  const line = fs.readFileSync(`/proc/${pid}/limits`, 'latin1').split('\n').find((l) => l.startsWith('Max open files'));
  const soft = line ? line.split(/\s{2,}/)[1] : 'unlimited';
  return soft === 'unlimited' ? Infinity : Number(soft);
}

function machineCpu() {
  const line = fs.readFileSync('/proc/stat', 'latin1').split('\n')[0].trim().split(/\s+/).slice(1).map(Number);
  const idle = line[3] + line[4];
  return { busy: line.reduce((a, b) => a + b, 0) - idle, total: line.reduce((a, b) => a + b, 0) };
}

function merge(parts) {
  const m = { other: [], http: [], moves: 0, refused: 0, lost: 0, errors: 0, connectFailures: 0, presenceFrames: 0, presenceBytes: 0, presenceChanges: 0, churned: 0, reconnectMs: [], listMs: [], listGets: 0, listBytes: 0, finished: 0, stuck: 0, loopDelayP99: 0, sockets: 0, lobbyOnline: 0, refusals: {} };
  for (const p of parts) {
    for (const k of ['other', 'http', 'reconnectMs', 'listMs']) for (const v of p[k]) m[k].push(v);
    for (const k of ['moves', 'refused', 'lost', 'errors', 'connectFailures', 'presenceFrames', 'presenceBytes', 'presenceChanges', 'churned', 'listGets', 'listBytes', 'finished', 'stuck', 'sockets', 'lobbyOnline']) m[k] += p[k];
    m.loopDelayP99 = Math.max(m.loopDelayP99, p.loopDelayP99);
    for (const [w, n] of Object.entries(p.refusals)) m.refusals[w] = (m.refusals[w] ?? 0) + n;
  }
  return m;
}

async function startServer(kind, o, scratch, maxTables) {
  const log = path.join(scratch, `${kind}.log`);
  if (kind === 'reference')
    return servers.startServer('reference', process.execPath, ['--max-old-space-size=16384', path.join(__dirname, 'reference-server.js')], log);
  const dir = path.join(scratch, 'vorta');
  fs.mkdirSync(dir, { recursive: true });
  // The administrators' table limit is a setting: raised for the run by the server's command.
  servers.runOnce(o.server, ['-d', dir, '--max-open-tables', String(maxTables)]);
  // Sign-ups are not timed: a cheap password hash keeps 50,000 of them to a minute.
  return servers.startServer('vorta-server', o.server, servers.oursArgs(dir, ['--pwhash-ops', '1', '--pwhash-mem', '8']), log);
}

async function runOne(kind, o, scratch, deadline) {
  const largest = o.sizeList[o.sizeList.length - 1];
  const s = await startServer(kind, o, scratch, Math.ceil(largest / 2) + 10);
  const out = { server: kind, steps: [], note: '' };
  let pool = null;
  try {
    await sleep(500);
    const baseRss = servers.rssKib(s.pid);
    const signed = await signUpAll(s.base, largest);
    console.log(`crowd: ${kind}: ${largest} sign-ups in ${signed.seconds.toFixed(0)} s`);
    const sourceCount = Math.max(1, Math.ceil((largest * 1.15) / o.addressesPerSource));
    const addresses = Array.from({ length: sourceCount }, (_, i) => `127.0.0.${2 + i}`);
    pool = new ProcessPool(path.join(__dirname, 'crowd-worker.js'), o.workers, () => ({
      base: s.base, addresses, changesFrom: kind === 'vorta' ? 'presence:change' : null, oldClientShare: o.oldClients,
    }));
    // Every player holds one of the server's descriptors; moves and probes take a few more.
    const room = descriptorLimit(s.pid) - 100 - o.workers * addresses.length * 16;
    let have = 0;
    let gameTurn = 0;
    for (const size of o.sizeList) {
      if (nowMs() > deadline) { out.note = 'time limit reached'; break; }
      if (size > room) {
        out.note = `${size} and more not run: the server process may open ${descriptorLimit(s.pid)} descriptors (its limit, which this user cannot raise), room for about ${room} players`;
        break;
      }
      const newcomers = signed.users.slice(have, size);
      const { groups, lobby } = splitNewcomers(newcomers, Math.round(newcomers.length * o.atTables));
      const setupStart = nowMs();
      let seated;
      try {
        seated = await inParallel(groups, 32, (g) => seatGame(s.base, g));
      } catch (e) {
        out.note = `seating at ${size} failed: ${e.message}`;
        break;
      }
      const perWorker = Array.from({ length: o.workers }, () => ({ newGames: [], members: [] }));
      for (const g of seated) perWorker[gameTurn++ % o.workers].newGames.push(g);
      lobby.forEach((m, i) => perWorker[i % o.workers].members.push(m));
      const added = await Promise.all(perWorker.map((w, i) => pool.ask(i, { cmd: 'add', ...w })));
      await pool.all({ cmd: 'start', thinkMs: o.thinkMs });
      have = size;
      const failures = added.reduce((n, a) => n + a.failures, 0);
      const why = {};
      for (const a of added) for (const [w, n] of Object.entries(a.connectErrors)) why[w] = (why[w] ?? 0) + n;
      if (failures > 0) console.log(`crowd: ${kind}: connections failed so far: ${JSON.stringify(why)}`);
      console.log(`crowd: ${kind} at ${size}: ${seated.length} new games, ${lobby.length} new in the lobby, set up in ${((nowMs() - setupStart) / 1000).toFixed(0)} s, ${failures} connections failed`);
      await sleep(o.settle * 1000);
      // The measured window.
      await pool.all({ cmd: 'measureBegin' });
      const cpu0 = servers.cpuSplitMs(s.pid);
      const machine0 = machineCpu();
      const clientCpu = () => pool.workers.reduce((n, w) => n + servers.cpuMs(w.pid), 0);
      const client0 = clientCpu();
      const health = healthProbe(s.base);
      const began = nowMs();
      const lobbyCount = Math.round(size * (1 - o.atTables));
      let churnOwed = 0;
      while (nowMs() - began < o.measure * 1000) {
        await sleep(1000);
        churnOwed += lobbyCount * o.churn;
        const n = Math.floor(churnOwed);
        churnOwed -= n;
        if (n > 0) await Promise.all(Array.from({ length: o.workers }, (_, i) => pool.ask(i, { cmd: 'churn', count: Math.floor(n / o.workers) + (i < n % o.workers ? 1 : 0) })));
      }
      const seconds = (nowMs() - began) / 1000;
      const h = await health();
      const cpu1 = servers.cpuSplitMs(s.pid);
      const machine1 = machineCpu();
      const clientMs = clientCpu() - client0;
      const m = merge(await pool.all({ cmd: 'measureEnd' }));
      const other = summary(m.other);
      const answer = summary(m.http);
      const rssKib = servers.rssKib(s.pid);
      const step = {
        size, sockets: m.sockets, seconds, moves: m.moves, movesPerSec: m.moves / seconds,
        otherP50: other.p50, otherP99: other.p99, otherMax: other.max, answerP99: answer.p99,
        healthP99: h.p99, healthMax: h.max, healthErrors: h.errors, lost: m.lost, refused: m.refused, errors: m.errors,
        connectFailures: m.connectFailures + failures, stuck: m.stuck,
        cpuUserPct: ((cpu1.user - cpu0.user) / (seconds * 1000)) * 100,
        cpuKernelPct: ((cpu1.system - cpu0.system) / (seconds * 1000)) * 100,
        rssMib: rssKib / 1024, kibPerPlayer: rssKib / Math.max(1, m.sockets), kibPerPlayerOverBase: (rssKib - baseRss) / Math.max(1, m.sockets),
        load1: os.loadavg()[0], machineBusyPct: ((machine1.busy - machine0.busy) / Math.max(1, machine1.total - machine0.total)) * 100,
        clientCpuPct: (clientMs / (seconds * 1000)) * 100,
        clientLoopDelayP99: m.loopDelayP99,
        presencePerLobbyMemberPerSec: m.presenceFrames / Math.max(1, m.lobbyOnline) / seconds,
        presenceBytesPerSec: m.presenceBytes / seconds, presenceChangeFrames: m.presenceChanges, churned: m.churned,
        reconnectP99: summary(m.reconnectMs).p99, refusals: m.refusals,
        tableListGetsPerSec: m.listGets / seconds, tableListBytesPerSec: m.listBytes / seconds,
        tableListP99: summary(m.listMs).p99,
      };
      step.cpuPerMoveUs = ((cpu1.user - cpu0.user + cpu1.system - cpu0.system) * 1000) / Math.max(1, m.moves);
      out.steps.push(step);
      console.log(stepLine(kind, step));
      const expected = m.moves + m.lost;
      if (m.lost > 0.01 * expected || (m.moves === 0 && o.atTables > 0) || !(other.p99 < o.giveUp) || step.connectFailures > 0.01 * size) {
        out.note = `gave up at ${size}: ${m.lost} pushes lost, p99 ${f0(other.p99)} ms, ${step.connectFailures} connections failed`;
        break;
      }
    }
    await pool.all({ cmd: 'stop' });
  } finally {
    if (pool) await Promise.race([pool.close().catch(() => {}), sleep(5000)]);
    await servers.stopServer(s);
  }
  return out;
}

function stepLine(kind, s) {
  return [
    `  ${kind} at ${s.size} players (${s.sockets} sockets): ${s.moves} timed moves (${f0(s.movesPerSec)}/s), ${s.lost} pushes lost, ${s.refused} refused`,
    `    move -> "game:state" at the others: p50 ${f1(s.otherP50)} ms, p99 ${f1(s.otherP99)} ms, max ${f1(s.otherMax)} ms; answer p99 ${f1(s.answerP99)} ms; /health p99 ${f1(s.healthP99)} ms (max ${f1(s.healthMax)})`,
    `    server CPU ${f0(s.cpuUserPct)}% user + ${f0(s.cpuKernelPct)}% kernel of a core (${f0(s.cpuPerMoveUs)} µs a timed move), resident ${f0(s.rssMib)} MiB = ${f1(s.kibPerPlayer)} KiB a player (${f1(s.kibPerPlayerOverBase)} above the empty server)`,
    `    machine: load ${f1(s.load1)}, ${f0(s.machineBusyPct)}% busy; the load's own processes ${f0(s.clientCpuPct)}% of a core, their loops late by ${f1(s.clientLoopDelayP99)} ms (p99)`,
    `    lobby: ${s.churned} left and came back, presence ${f1(s.presencePerLobbyMemberPerSec)} frames a member a second, ${f0(s.presenceBytesPerSec / 1024)} KiB/s in all`,
    `    table list: ${f0(s.tableListGetsPerSec)} requests a second, p99 ${f1(s.tableListP99)} ms, ${f0(s.tableListBytesPerSec / 1024)} KiB/s in all`,
  ].join('\n');
}

async function main() {
  const o = options(process.argv);
  const started = nowMs();
  const deadline = started + o.timeLimit * 1000;
  if (o.scratch) fs.mkdirSync(o.scratch, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(o.scratch || os.tmpdir(), 'vorta-crowd-'));
  const watchdog = setTimeout(() => {
    console.error(`crowd: time limit of ${o.timeLimit} s reached, stopping`);
    process.exit(3);
  }, (o.timeLimit + 120) * 1000);
  console.log(`crowd: scratch folder ${scratch}; ${os.cpus().length} cores, load ${f1(os.loadavg()[0])} at the start`);
  const results = [];
  try {
    for (const kind of o.serverList) {
      try {
        results.push(await runOne(kind, o, scratch, deadline));
      } catch (e) {
        results.push({ server: kind, steps: [], note: `failed: ${e.message}` });
      }
      const r = results[results.length - 1];
      if (r.note) console.log(`crowd: ${kind}: ${r.note}`);
    }
  } finally {
    clearTimeout(watchdog);
    if (!o.keep) fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`\nCrowd run (${o.workers} client processes, think ${o.thinkMs.join('-')} ms, churn ${o.churn * 100}% of the lobby a second):`);
  for (const r of results) {
    for (const s of r.steps) console.log(stepLine(r.server, s));
    if (r.note) console.log(`  ${r.server}: ${r.note}`);
  }
  if (o.json) fs.writeFileSync(o.json, JSON.stringify({ options: o, results }, null, 2));
  console.log(`crowd: finished in ${((nowMs() - started) / 1000).toFixed(0)} s`);
}

main().then(() => process.exit(0), (e) => {
  console.error(`crowd: ${e.stack || e}`);
  process.exit(1);
});
