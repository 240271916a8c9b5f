'use strict';
// Load run: vorta-server against the socket.io reference, interleaved in one run.
//
//   node run.js --server build/load/server/vorta-server [--clients 500] [--rounds 3]
//               [--phase 5] [--period 250] [--workers 4] [--connections 32] [--loops epoll]
//               [--games 100] [--game-phase 20] [--time-limit 600] [--json out.json] [--keep]
//               [--socket-writers 1,2] [--compare-with OTHER-vorta-server]
//
// `--trace-stages` runs the steady phase only, with every vorta-server writing the stages of
// each change (see server/stage_trace.h), and prints where the time of one change goes.
// `--trace-burst` traces the burst phase instead of the steady one.
// `--trace-games` does the same for the game phase alone (and needs `--games` above 0).
// `--loops` names the event loops of the vorta-servers run side by side (epoll, the server's
// own, and qt, Qt's: `--loops epoll,qt` compares them); `--socket-writers` the counts of
// writer threads to run side by side (each with each loop).
//
// Both servers start on free loopback ports with scratch data folders. Each gets `clients`
// users (signed up once, before anything is timed), seated three to a table with a fourth
// member watching the table's room: a full four-seat table starts its game by itself and
// then takes no more ready toggles, so the fourth member listens without a seat. Then,
// round after round, each server in turn gets the same fan-out phase (ready toggles, timed
// from the request to the fourth "table:state") and the same request phase (GET /api/tables
// on keep-alive connections); their CPU time is read from /proc around every phase.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { WorkerPool } = require('../shared/pool');
const { request, inParallel, summary, nowMs } = require('../shared/common');
const servers = require('../shared/servers');
const { report } = require('./report');
const { runGames } = require('./games');
const { summariseStages } = require('./stages');

function options(argv) {
  const o = { clients: 500, rounds: 3, phase: 5, period: 250, workers: 4, connections: 32, games: 100, gamePhase: 20, wavePause: 50, timeLimit: 600, keep: false, loops: 'epoll' };
  for (let i = 2; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, '').replace(/-(\w)/g, (_, c) => c.toUpperCase());
    if (key === 'keep') { o.keep = true; continue; }
    if (key === 'traceStages') { o.traceStages = true; continue; }
    if (key === 'traceBurst') { o.traceStages = true; o.traceBurst = true; continue; }
    if (key === 'traceGames') { o.traceGames = true; continue; }
    const value = argv[++i];
    o[key] = ['server', 'json', 'scratch', 'loops', 'socketWriters', 'compareWith'].includes(key) ? value : Number(value);
  }
  if (!o.server) throw new Error('--server PATH (the vorta-server binary) is required');
  if (o.clients % 4 !== 0) throw new Error('--clients must be a multiple of 4');
  o.variants = o.loops.split(',').filter(Boolean).map((loop) => {
    if (!['epoll', 'qt'].includes(loop)) throw new Error(`--loops: unknown event loop ${loop}`);
    return { name: loop === 'epoll' ? 'vorta' : 'vorta/qt-loop', args: ['--event-loop', loop] };
  });
  if (o.variants.length === 0) throw new Error('--loops names no event loop');
  if (o.socketWriters) {
    // Each loop with each count of writer threads, side by side.
    const counts = String(o.socketWriters).split(',').filter(Boolean).map(Number);
    if (counts.length === 0 || counts.some((n) => !Number.isInteger(n) || n < 1))
      throw new Error('--socket-writers: a list of counts of at least 1');
    o.variants = o.variants.flatMap((v) => counts.map((n) => ({
      name: counts.length > 1 ? `${v.name}/w${n}` : v.name,
      args: [...v.args, '--socket-writers', String(n)],
    })));
  }
  // Another build of vorta-server (an earlier commit, say) beside this one, with the first
  // variant's arguments it knows.
  if (o.compareWith) o.variants.push({ name: 'vorta/other', bin: o.compareWith, args: o.variants[0].args.filter((a, i, all) => a !== '--socket-writers' && all[i - 1] !== '--socket-writers') });
  return o;
}

const PASSWORD = 'load-password-1';

async function signUp(base, name) {
  const r = await request(base, 'POST', '/api/auth/signup', {
    body: { username: name, email: `${name}@load.test`, password: PASSWORD },
  });
  if (r.status !== 200) throw new Error(`sign-up of ${name} refused: ${r.status} ${JSON.stringify(r.body)}`);
  return { token: r.body.token, userId: r.body.user.id };
}

// vorta-server opens at most 20 tables unless an administrator raises the limit, and an
// administrator is made only by the server command, so: sign one up, stop, grant, restart.
async function startOurs(bin, dir, log, extra, env) {
  fs.mkdirSync(dir, { recursive: true });
  let s = await servers.startServer('vorta-server', bin, servers.oursArgs(dir, extra), log);
  const admin = (await signUp(s.base, 'loadadmin')).token;
  await servers.stopServer(s);
  servers.runOnce(bin, ['-d', dir, '--grant-admin', 'loadadmin']);
  s = await servers.startServer('vorta-server', bin, servers.oursArgs(dir, extra), log, env);
  const r = await request(s.base, 'PUT', '/api/admin/settings', { token: admin, body: { maxOpenTables: 500 } });
  if (r.status !== 200) throw new Error(`raising maxOpenTables refused: ${r.status} ${JSON.stringify(r.body)}`);
  s.adminToken = admin;
  return s;
}

async function signUpAll(base, count, prefix) {
  const names = Array.from({ length: count }, (_, i) => `${prefix}${String(i).padStart(4, '0')}`);
  const start = nowMs();
  const users = await inParallel(names, 8, (n) => signUp(base, n));
  return { users, tokens: users.map((u) => u.token), seconds: (nowMs() - start) / 1000 };
}

async function seatTables(base, tokens) {
  const groups = [];
  for (let i = 0; i < tokens.length; i += 4) groups.push(tokens.slice(i, i + 4));
  return inParallel(groups, 8, async ([creator, second, third, watcher]) => {
    const made = await request(base, 'POST', '/api/tables', { token: creator, body: { capacity: 4 } });
    if (made.status !== 200) throw new Error(`table create refused: ${made.status} ${JSON.stringify(made.body)}`);
    const tableId = made.body.table._id;
    for (const t of [second, third]) {
      const j = await request(base, 'POST', `/api/tables/${tableId}/join`, { token: t });
      if (j.status !== 200) throw new Error(`table join refused: ${j.status} ${JSON.stringify(j.body)}`);
    }
    return {
      tableId,
      seated: [creator, second, third].map((token, seatIndex) => ({ token, seatIndex })),
      members: [creator, second, third, watcher],
    };
  });
}

// The server's CPU over a phase, and the kernel's share of it.
function cpuMeter(pid) {
  const before = servers.cpuSplitMs(pid);
  return () => {
    const after = servers.cpuSplitMs(pid);
    const kernelMs = after.system - before.system;
    return { cpuMs: after.user - before.user + kernelMs, kernelMs };
  };
}

async function fanoutPhase(pool, server, pid, o, durationMs) {
  const cpu = cpuMeter(pid);
  const parts = await pool.all({ cmd: 'fanout', server, durationMs, periodMs: o.period });
  return mergeFanout(parts, cpu(), durationMs / 1000);
}

// Appends one by one: a spread of a long list (a phase has hundreds of thousands of
// latencies) overflows the call stack.
function append(list, items) {
  for (const item of items) list.push(item);
}

function mergeFanout(parts, { cpuMs, kernelMs }, seconds) {
  const merged = { latencies: [], http: [], lost: 0, refused: [], changes: 0, cpuMs, kernelMs, seconds };
  for (const p of parts) {
    append(merged.latencies, p.latencies);
    append(merged.http, p.http);
    merged.lost += p.lost;
    append(merged.refused, p.refused);
    merged.changes += p.changes;
  }
  return merged;
}

// Waves of table changes: every table at once, the next wave once all four members of
// every table have the last one, after a short pause.
async function wavePhase(pool, server, pid, o, durationMs) {
  const cpu = cpuMeter(pid);
  const start = nowMs();
  const parts = [];
  while (nowMs() - start < durationMs) {
    parts.push(...(await pool.all({ cmd: 'wave', server })));
    await new Promise((r) => setTimeout(r, o.wavePause));
  }
  return mergeFanout(parts, cpu(), (nowMs() - start) / 1000);
}

async function requestPhase(pool, server, pid, token, o, durationMs) {
  const per = Math.floor(o.connections / o.workers);
  const extra = o.connections % o.workers;
  const cpu = cpuMeter(pid);
  const parts = await pool.all((i) => ({ cmd: 'requests', server, token, durationMs, connections: per + (i < extra ? 1 : 0) }));
  const merged = { latencies: [], errors: 0, bytes: 0, reconnects: 0, ...cpu(), seconds: Math.max(...parts.map((p) => p.elapsed)) / 1000 };
  for (const p of parts) {
    append(merged.latencies, p.latencies);
    merged.errors += p.errors;
    merged.bytes += p.bytes;
    merged.reconnects += p.reconnects;
  }
  return merged;
}

function fold(list) {
  const out = { latencies: [], http: [], lost: 0, refused: [], changes: 0, errors: 0, bytes: 0, reconnects: 0, cpuMs: 0, kernelMs: 0, seconds: 0 };
  for (const p of list)
    for (const [k, v] of Object.entries(p)) {
      if (Array.isArray(v)) append(out[k], v);
      else out[k] += v;
    }
  return out;
}

async function main() {
  const o = options(process.argv);
  const started = Date.now();
  const loadBefore = os.loadavg()[0];
  // A fresh folder inside the one given, so that removing it at the end removes only ours.
  if (o.scratch) fs.mkdirSync(o.scratch, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(o.scratch || os.tmpdir(), 'vorta-load-'));
  const live = [];
  let pool = null;
  const cleanup = async () => {
    if (pool) await Promise.race([pool.close().catch(() => {}), new Promise((r) => setTimeout(r, 3000))]);
    await Promise.all(live.map(servers.stopServer));
    if (!o.keep) fs.rmSync(scratch, { recursive: true, force: true });
  };
  const watchdog = setTimeout(async () => {
    console.error(`load: time limit of ${o.timeLimit} s reached, stopping`);
    await cleanup();
    process.exit(3);
  }, o.timeLimit * 1000);

  try {
    const log = (name) => path.join(scratch, `${name}.log`);
    console.log(`load: scratch folder ${scratch}`);
    const names = [...o.variants.map((v) => v.name), 'reference'];
    const under = {}; // name -> { server, users, groups }
    for (const v of o.variants) {
      const file = v.name.replace(/\W/g, '-');
      const trace = path.join(scratch, `stages-${file}.txt`);
      const s = await startOurs(v.bin || o.server, path.join(scratch, file), log(`vorta-${file}`), v.args,
        o.traceStages || o.traceGames ? { VORTA_STAGE_TRACE: trace } : {});
      live.push(s);
      under[v.name] = { server: s, trace };
    }
    const ref = await servers.startServer('reference', process.execPath, [path.join(__dirname, 'reference-server.js')], log('reference'));
    live.push(ref);
    under.reference = { server: ref };
    console.log(`load: ${names.map((n) => `${n} at ${under[n].server.base} (pid ${under[n].server.pid})`).join(', ')}`);

    await Promise.all(names.map(async (n) => { under[n].users = await signUpAll(under[n].server.base, o.clients, 'lt'); }));
    const gamers = {};
    if (o.games > 0)
      for (const v of o.variants) gamers[v.name] = await signUpAll(under[v.name].server.base, 2 * o.games, 'lg');
    console.log(`load: ${o.clients} sign-ups took ${names.map((n) => `${under[n].users.seconds.toFixed(1)} s on ${n}`).join(', ')}`);
    await Promise.all(names.map(async (n) => { under[n].groups = await seatTables(under[n].server.base, under[n].users.tokens); }));

    const slice = (groups, i) => groups.filter((_, k) => k % o.workers === i);
    pool = new WorkerPool(path.join(__dirname, 'worker.js'), o.workers, (i) => ({
      servers: Object.fromEntries(names.map((n) => [n, { base: under[n].server.base, groups: slice(under[n].groups, i) }])),
    }));
    const connected = await pool.all({ cmd: 'connect' });
    console.log(`load: ${connected.reduce((n, c) => n + c.sockets, 0)} sockets connected, ${under.reference.groups.length} tables on each server`);

    if (o.traceGames) {
      // Only the game phase: where a move's time goes when many games move at once.
      await pool.close();
      pool = null;
      for (const v of o.variants) {
        const played = await runGames(under[v.name].server, gamers[v.name].users, o);
        console.log(played.lines.join('\n'));
        console.log(summariseStages(v.name, fs.readFileSync(under[v.name].trace, 'utf8')));
      }
      return;
    }
    const pids = Object.fromEntries(names.map((n) => [n, under[n].server.pid]));
    const tokens = Object.fromEntries(names.map((n) => [n, under[n].users.tokens[0]]));
    if (o.traceStages) {
      // Only the steady phase (the path of one change when nothing queues), or the burst.
      for (let round = 1; round <= o.rounds; round++)
        for (const s of names)
          await (o.traceBurst ? wavePhase : fanoutPhase)(pool, s, pids[s], o, o.phase * 1000);
      await pool.close();
      pool = null;
      for (const v of o.variants) console.log(summariseStages(v.name, fs.readFileSync(under[v.name].trace, 'utf8')));
      return;
    }
    // A short unrecorded pass first, so that neither side pays for cold caches and JIT.
    for (const s of names) {
      await fanoutPhase(pool, s, pids[s], o, 1000);
      await wavePhase(pool, s, pids[s], o, 1000);
      await requestPhase(pool, s, pids[s], tokens[s], o, 1000);
    }
    const perName = () => Object.fromEntries(names.map((n) => [n, []]));
    const results = { fanout: perName(), wave: perName(), requests: perName() };
    for (let round = 1; round <= o.rounds; round++) {
      // Each round starts with another server, so that none is always first after a pause.
      const order = names.map((_, k) => names[(k + round - 1) % names.length]);
      for (const s of order) results.fanout[s].push(await fanoutPhase(pool, s, pids[s], o, o.phase * 1000));
      for (const s of order) results.wave[s].push(await wavePhase(pool, s, pids[s], o, o.phase * 1000));
      for (const s of order) results.requests[s].push(await requestPhase(pool, s, pids[s], tokens[s], o, o.phase * 1000));
      console.log(`load: round ${round}/${o.rounds} done`);
    }
    await pool.close();
    pool = null;

    const games = {};
    if (o.games > 0)
      for (const v of o.variants) games[v.name] = await runGames(under[v.name].server, gamers[v.name].users, o);

    const totals = {};
    for (const phase of ['fanout', 'wave', 'requests'])
      totals[phase] = Object.fromEntries(names.map((n) => [n, fold(results[phase][n])]));
    const table = report(o, names, totals, results, games, {
      signUp: Object.fromEntries(names.map((n) => [n, under[n].users.seconds])),
      cores: os.cpus().length, loadBefore, loadAfter: os.loadavg()[0],
    });
    console.log(table.text);
    if (o.json) fs.writeFileSync(o.json, JSON.stringify(table.figures, null, 2));
    console.log(`load: finished in ${((Date.now() - started) / 1000).toFixed(0)} s`);
  } finally {
    clearTimeout(watchdog);
    await cleanup();
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(`load: ${e.stack || e}`);
  process.exit(1);
});
