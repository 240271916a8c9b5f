'use strict';
// Load run: vorta-server against the socket.io reference, interleaved in one run.
//
//   node run.js --server build/load/server/vorta-server [--clients 500] [--rounds 3]
//               [--phase 5] [--period 250] [--workers 4] [--connections 32]
//               [--games 100] [--game-phase 20] [--time-limit 600] [--json out.json] [--keep]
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
const { WorkerPool } = require('./pool');
const { request, inParallel, summary, nowMs } = require('./common');
const servers = require('./servers');
const { report } = require('./report');
const { runGames } = require('./games');

function options(argv) {
  const o = { clients: 500, rounds: 3, phase: 5, period: 250, workers: 4, connections: 32, games: 100, gamePhase: 20, wavePause: 50, timeLimit: 600, keep: false };
  for (let i = 2; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, '').replace(/-(\w)/g, (_, c) => c.toUpperCase());
    if (key === 'keep') { o.keep = true; continue; }
    const value = argv[++i];
    o[key] = ['server', 'json', 'scratch'].includes(key) ? value : Number(value);
  }
  if (!o.server) throw new Error('--server PATH (the vorta-server binary) is required');
  if (o.clients % 4 !== 0) throw new Error('--clients must be a multiple of 4');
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
async function startOurs(bin, dir, log) {
  fs.mkdirSync(dir, { recursive: true });
  let s = await servers.startServer('vorta-server', bin, servers.oursArgs(dir), log);
  const admin = (await signUp(s.base, 'loadadmin')).token;
  await servers.stopServer(s);
  servers.runOnce(bin, ['-d', dir, '--grant-admin', 'loadadmin']);
  s = await servers.startServer('vorta-server', bin, servers.oursArgs(dir), log);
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

async function fanoutPhase(pool, server, pid, o, durationMs) {
  const cpu0 = servers.cpuMs(pid);
  const parts = await pool.all({ cmd: 'fanout', server, durationMs, periodMs: o.period });
  return mergeFanout(parts, servers.cpuMs(pid) - cpu0, durationMs / 1000);
}

function mergeFanout(parts, cpuMs, seconds) {
  const merged = { latencies: [], http: [], lost: 0, refused: [], changes: 0, cpuMs, seconds };
  for (const p of parts) {
    merged.latencies.push(...p.latencies);
    merged.http.push(...p.http);
    merged.lost += p.lost;
    merged.refused.push(...p.refused);
    merged.changes += p.changes;
  }
  return merged;
}

// Waves of table changes: every table at once, the next wave once all four members of
// every table have the last one, after a short pause.
async function wavePhase(pool, server, pid, o, durationMs) {
  const cpu0 = servers.cpuMs(pid);
  const start = nowMs();
  const parts = [];
  while (nowMs() - start < durationMs) {
    parts.push(...(await pool.all({ cmd: 'wave', server })));
    await new Promise((r) => setTimeout(r, o.wavePause));
  }
  return mergeFanout(parts, servers.cpuMs(pid) - cpu0, (nowMs() - start) / 1000);
}

async function requestPhase(pool, server, pid, token, o, durationMs) {
  const per = Math.floor(o.connections / o.workers);
  const extra = o.connections % o.workers;
  const cpu0 = servers.cpuMs(pid);
  const parts = await pool.all((i) => ({ cmd: 'requests', server, token, durationMs, connections: per + (i < extra ? 1 : 0) }));
  const cpu = servers.cpuMs(pid) - cpu0;
  const merged = { latencies: [], errors: 0, bytes: 0, reconnects: 0, cpuMs: cpu, seconds: Math.max(...parts.map((p) => p.elapsed)) / 1000 };
  for (const p of parts) {
    merged.latencies.push(...p.latencies);
    merged.errors += p.errors;
    merged.bytes += p.bytes;
    merged.reconnects += p.reconnects;
  }
  return merged;
}

function fold(list) {
  const out = { latencies: [], http: [], lost: 0, refused: [], changes: 0, errors: 0, bytes: 0, reconnects: 0, cpuMs: 0, seconds: 0 };
  for (const p of list)
    for (const [k, v] of Object.entries(p)) {
      if (Array.isArray(v)) out[k].push(...v);
      else out[k] += v;
    }
  return out;
}

async function main() {
  const o = options(process.argv);
  const started = Date.now();
  const scratch = o.scratch || fs.mkdtempSync(path.join(os.tmpdir(), 'vorta-load-'));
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
    const ours = await startOurs(o.server, path.join(scratch, 'ours'), log('vorta-server'));
    live.push(ours);
    const ref = await servers.startServer('reference', process.execPath, [servers.referenceScript], log('reference'));
    live.push(ref);
    console.log(`load: vorta-server at ${ours.base} (pid ${ours.pid}), reference at ${ref.base} (pid ${ref.pid})`);

    const [oursUsers, refUsers] = await Promise.all([
      signUpAll(ours.base, o.clients, 'lt'), signUpAll(ref.base, o.clients, 'lt')]);
    const gamers = o.games > 0 ? await signUpAll(ours.base, 2 * o.games, 'lg') : null;
    console.log(`load: ${o.clients} sign-ups took ${oursUsers.seconds.toFixed(1)} s on vorta-server, ${refUsers.seconds.toFixed(1)} s on the reference`);
    const [oursGroups, refGroups] = await Promise.all([seatTables(ours.base, oursUsers.tokens), seatTables(ref.base, refUsers.tokens)]);

    const slice = (groups, i) => groups.filter((_, k) => k % o.workers === i);
    pool = new WorkerPool(path.join(__dirname, 'worker.js'), o.workers, (i) => ({
      servers: { ours: { base: ours.base, groups: slice(oursGroups, i) }, reference: { base: ref.base, groups: slice(refGroups, i) } },
    }));
    const connected = await pool.all({ cmd: 'connect' });
    console.log(`load: ${connected.reduce((n, c) => n + c.sockets, 0)} sockets connected, ${oursGroups.length} tables on each server`);

    const pids = { ours: ours.pid, reference: ref.pid };
    const tokens = { ours: oursUsers.tokens[0], reference: refUsers.tokens[0] };
    const order = ['ours', 'reference'];
    // A short unrecorded pass first, so that neither side pays for cold caches and JIT.
    for (const s of order) {
      await fanoutPhase(pool, s, pids[s], o, 1000);
      await wavePhase(pool, s, pids[s], o, 1000);
      await requestPhase(pool, s, pids[s], tokens[s], o, 1000);
    }
    const results = { fanout: { ours: [], reference: [] }, wave: { ours: [], reference: [] }, requests: { ours: [], reference: [] } };
    for (let round = 1; round <= o.rounds; round++) {
      for (const s of order) results.fanout[s].push(await fanoutPhase(pool, s, pids[s], o, o.phase * 1000));
      for (const s of order) results.wave[s].push(await wavePhase(pool, s, pids[s], o, o.phase * 1000));
      for (const s of order) results.requests[s].push(await requestPhase(pool, s, pids[s], tokens[s], o, o.phase * 1000));
      console.log(`load: round ${round}/${o.rounds} done`);
    }
    await pool.close();
    pool = null;

    let games = null;
    if (gamers) games = await runGames(ours, gamers.users, o);

    const totals = {
      fanout: { ours: fold(results.fanout.ours), reference: fold(results.fanout.reference) },
      wave: { ours: fold(results.wave.ours), reference: fold(results.wave.reference) },
      requests: { ours: fold(results.requests.ours), reference: fold(results.requests.reference) },
    };
    const table = report(o, totals, results, games, { signUp: { ours: oursUsers.seconds, reference: refUsers.seconds } });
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
