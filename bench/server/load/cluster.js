'use strict';
// Cluster load run: the steady phase of run.js (ready toggles, each timed from its request to
// the fourth member's "table:state") through haproxy in front of 1, 2, 4 ... vorta-server
// processes on one PostgreSQL and one Redis, all started here on loopback in a scratch folder.
//
//   node cluster.js --server build/load/server/vorta-server [--processes 1,2,4]
//                   [--clients 1000] [--phase 5] [--periods 400,280,200,140,100,70,50,35,25]
//                   [--workers 4] [--p99 50] [--retries 1] [--json out.json] [--keep]
//
// For each count of processes the store is new, the tables are opened through the proxy (so
// their owners spread over the processes, as the proxy spreads the requests) and the members'
// sockets too (so most pushes cross Redis). The offered rate then grows period by period
// (every table toggles about once per period) until the p99 passes `--p99` ms; the figure of
// that count is the highest rate of changes a second whose p99 stayed under it.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const { execFileSync, spawn } = require('node:child_process');
const { WorkerPool } = require('../shared/pool');
const { request, inParallel, summary, nowMs, sleep } = require('../shared/common');
const servers = require('../shared/servers');

function options(argv) {
  const o = { processes: '1,2,4', clients: 1000, phase: 5, periods: '400,280,200,140,100,70,50,35,25', workers: 4, p99: 50, retries: 1, timeLimit: 1200, keep: false };
  for (let i = 2; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, '').replace(/-(\w)/g, (_, c) => c.toUpperCase());
    if (key === 'keep') { o.keep = true; continue; }
    const value = argv[++i];
    o[key] = ['server', 'json', 'processes', 'periods', 'scratch'].includes(key) ? value : Number(value);
  }
  if (!o.server) throw new Error('--server PATH (the vorta-server binary) is required');
  if (o.clients % 4 !== 0) throw new Error('--clients must be a multiple of 4');
  o.counts = o.processes.split(',').map(Number);
  o.periodList = o.periods.split(',').map(Number);
  return o;
}

const PASSWORD = 'load-password-1';

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

async function answers(port, ms = 10000) {
  const deadline = nowMs() + ms;
  while (nowMs() < deadline) {
    const ok = await new Promise((r) => {
      const c = net.connect(port, '127.0.0.1', () => { c.destroy(); r(true); });
      c.once('error', () => r(false));
    });
    if (ok) return;
    await sleep(100);
  }
  throw new Error(`nothing answers at 127.0.0.1:${port}`);
}

// PostgreSQL in the scratch folder, logins by password on 127.0.0.1; as root its programs run
// as the postgres user, since PostgreSQL refuses to run as root.
async function startPostgres(scratch) {
  const bin = fs.readdirSync('/usr/lib/postgresql').sort().map((v) => `/usr/lib/postgresql/${v}/bin`).pop();
  const dir = path.join(scratch, 'pg');
  fs.mkdirSync(dir, { recursive: true });
  const root = process.getuid() === 0;
  const as = (cmd, args) => (root ? ['runuser', ['-u', 'postgres', '--', cmd, ...args]] : [cmd, args]);
  const password = `load${Math.random().toString(36).slice(2)}`;
  fs.writeFileSync(path.join(dir, 'password'), `${password}\n`, { mode: 0o600 });
  if (root) { fs.chmodSync(scratch, 0o755); execFileSync('chown', ['-R', 'postgres', dir]); }
  execFileSync(...as(`${bin}/initdb`, ['-D', `${dir}/data`, '-U', 'vorta', `--pwfile=${dir}/password`,
    '--auth=scram-sha-256', '--encoding=UTF8', '--locale=C.UTF-8', '--no-instructions']), { stdio: 'ignore' });
  fs.rmSync(path.join(dir, 'password'));
  const port = await freePort();
  // Many connections: every process holds a few, and the load writes at thousands a second.
  execFileSync(...as(`${bin}/pg_ctl`, ['-D', `${dir}/data`, '-l', `${dir}/server.log`, '-w', '-o',
    `-p ${port} -k ${dir} -c listen_addresses=127.0.0.1 -c max_connections=200 -c shared_buffers=256MB`, 'start']), { stdio: 'ignore' });
  const stop = () => { try { execFileSync(...as(`${bin}/pg_ctl`, ['-D', `${dir}/data`, '-m', 'fast', '-w', 'stop']), { stdio: 'ignore' }); } catch { /* gone */ } };
  const createdb = (name) => execFileSync(`${bin}/createdb`, ['-h', '127.0.0.1', '-p', String(port), '-U', 'vorta', name],
    { env: { ...process.env, PGPASSWORD: password } });
  return { port, password, stop, createdb };
}

async function startRedis(scratch) {
  const port = await freePort();
  const dir = path.join(scratch, 'redis');
  fs.mkdirSync(dir, { recursive: true });
  const child = spawn('redis-server', ['--port', String(port), '--bind', '127.0.0.1', '--save', '', '--appendonly', 'no', '--dir', dir],
    { stdio: ['ignore', fs.openSync(path.join(dir, 'server.log'), 'a'), 'inherit'] });
  await answers(port);
  return { port, child };
}

async function startHaproxy(scratch, ports, name) {
  const port = await freePort();
  const shipped = fs.readFileSync(path.join(__dirname, '../../../tools/proxy/haproxy-cluster.cfg'), 'utf8');
  // The shipped configuration logs every request; at thousands a second that log is load of
  // its own on the machine, so the run leaves it out.
  const config = shipped.replace('@PROXY_ADDRESS@', `127.0.0.1:${port}`).replace(/^\s*log(-format)? .*$/gm, '') +
    ports.map((p, i) => `    server s${i + 1} 127.0.0.1:${p}\n`).join('');
  const file = path.join(scratch, `haproxy-${name}.cfg`);
  fs.writeFileSync(file, config);
  const haproxy = ['/usr/sbin/haproxy', '/usr/bin/haproxy'].find((p) => fs.existsSync(p)) || 'haproxy';
  const child = spawn(haproxy, ['-f', file, '-db'], { stdio: ['ignore', fs.openSync(path.join(scratch, `haproxy-${name}.log`), 'a'), 'inherit'] });
  await answers(port);
  return { port, child, base: `http://127.0.0.1:${port}` };
}

async function signUp(base, name) {
  const r = await request(base, 'POST', '/api/auth/signup', { body: { username: name, email: `${name}@load.test`, password: PASSWORD } });
  if (r.status !== 200) throw new Error(`sign-up of ${name} refused: ${r.status} ${JSON.stringify(r.body)}`);
  return r.body.token;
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
    return { tableId, seated: [creator, second, third].map((token, seatIndex) => ({ token, seatIndex })), members: [creator, second, third, watcher] };
  });
}

function cpuOf(pids) {
  return pids.reduce((sum, pid) => sum + servers.cpuMs(pid), 0);
}

async function runCount(o, scratch, pg, redis, count) {
  const db = `vorta_${count}`;
  pg.createdb(db);
  const store = ['--pg-host', '127.0.0.1', '--pg-port', String(pg.port), '--pg-user', 'vorta', '--pg-database', db];
  const env = { VORTA_PG_PASSWORD: pg.password };
  const cheap = ['--pwhash-ops', '1', '--pwhash-mem', '8'];
  // The lobby's limit of open tables, raised by the command before any process runs.
  const first = path.join(scratch, `n${count}-s1`);
  fs.mkdirSync(first, { recursive: true });
  execFileSync(o.server, ['-d', first, ...store, '--max-open-tables', '500'], { env: { ...process.env, ...env }, stdio: 'ignore' });
  const procs = [];
  const stopAll = async (proxy) => {
    if (proxy) proxy.child.kill('SIGTERM');
    await Promise.all(procs.map(servers.stopServer));
  };
  let proxy = null;
  try {
    for (let i = 1; i <= count; i++) {
      const dir = path.join(scratch, `n${count}-s${i}`);
      fs.mkdirSync(dir, { recursive: true });
      procs.push(await servers.startServer(`vorta-server ${i}/${count}`, o.server,
        servers.oursArgs(dir, [...store, ...cheap, '--redis', `127.0.0.1:${redis.port}`]), path.join(dir, 'server.log'), env));
    }
    proxy = await startHaproxy(scratch, procs.map((p) => Number(new URL(p.base).port)), `n${count}`);
    const names = Array.from({ length: o.clients }, (_, i) => `lc${String(i).padStart(5, '0')}`);
    const tokens = await inParallel(names, 16, (n) => signUp(proxy.base, n));
    const groups = await seatTables(proxy.base, tokens);
    const pool = new WorkerPool(path.join(__dirname, 'worker.js'), o.workers, (i) => ({
      servers: { cluster: { base: proxy.base, groups: groups.filter((_, k) => k % o.workers === i) } },
    }));
    try {
      await pool.all({ cmd: 'connect' });
      // An unrecorded pass first, so that nothing pays for cold caches, and long enough for
      // every process to hear the others' first whole lists of presence (every 10 s), at
      // which it reads the users it has not met from the store.
      await pool.all({ cmd: 'fanout', server: 'cluster', durationMs: 11000, periodMs: o.periodList[0] });
      const steps = [];
      // A step that passes the p99 is run again `--retries` times (1) before the ramp ends: on
      // a machine that other work shares, one step can meet a burst of it.
      const queue = o.periodList.map((periodMs) => ({ periodMs, left: o.retries }));
      while (queue.length > 0) {
        const { periodMs, left } = queue.shift();
        const cpuBefore = cpuOf(procs.map((p) => p.pid));
        const loadBefore = os.loadavg()[0];
        const parts = await pool.all({ cmd: 'fanout', server: 'cluster', durationMs: o.phase * 1000, periodMs });
        const latencies = [];
        const http = [];
        let changes = 0, lost = 0, refused = 0;
        for (const p of parts) {
          for (const l of p.latencies) latencies.push(l);
          for (const h of p.http) http.push(h);
          changes += p.changes; lost += p.lost; refused += p.refused.length;
        }
        const s = summary(latencies);
        const step = {
          periodMs, perSecond: changes / o.phase, p50: s.p50, p99: s.p99, httpP50: summary(http).p50,
          lost, refused, cpuMsPerChange: changes ? (cpuOf(procs.map((p) => p.pid)) - cpuBefore) / changes : NaN,
          load: os.loadavg()[0], loadBefore,
        };
        steps.push(step);
        console.log(`load: ${count} process(es), period ${periodMs} ms: ${step.perSecond.toFixed(0)} changes/s, p50 ${s.p50.toFixed(2)} ms, p99 ${s.p99.toFixed(2)} ms, request p50 ${step.httpP50.toFixed(2)} ms, lost ${lost}, refused ${refused}, servers' CPU ${step.cpuMsPerChange.toFixed(3)} ms/change, load ${step.load.toFixed(1)}`);
        if (s.p99 > o.p99 || lost > 0) {
          if (left === 0) break;
          queue.unshift({ periodMs, left: left - 1 });
        }
      }
      const steady = steps.filter((s) => s.p99 <= o.p99 && s.lost === 0 && s.refused === 0);
      const best = steady.reduce((a, b) => (!a || b.perSecond > a.perSecond ? b : a), null);
      return { count, steps, best };
    } finally {
      await Promise.race([pool.close().catch(() => {}), sleep(3000)]);
    }
  } finally {
    await stopAll(proxy);
  }
}

async function main() {
  const o = options(process.argv);
  if (o.scratch) fs.mkdirSync(o.scratch, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(o.scratch || os.tmpdir(), 'vorta-cluster-load-'));
  console.log(`load: scratch folder ${scratch}; ${os.cpus().length} cores, load ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} before the run`);
  let pg = null, redis = null;
  const cleanup = () => {
    if (redis) redis.child.kill('SIGTERM');
    if (pg) pg.stop();
    if (!o.keep) fs.rmSync(scratch, { recursive: true, force: true });
  };
  const watchdog = setTimeout(() => { console.error(`load: time limit of ${o.timeLimit} s reached, stopping`); cleanup(); process.exit(3); }, o.timeLimit * 1000);
  try {
    pg = await startPostgres(scratch);
    redis = await startRedis(scratch);
    const results = [];
    for (const count of o.counts) results.push(await runCount(o, scratch, pg, redis, count));
    const one = results.find((r) => r.count === 1)?.best?.perSecond;
    console.log(`\nChanges a second at a p99 (request to the fourth member's "table:state") under ${o.p99} ms, ${o.clients / 4} tables through haproxy:`);
    for (const r of results) {
      const b = r.best;
      console.log(b
        ? `  ${r.count} process(es): ${b.perSecond.toFixed(0)}/s (p50 ${b.p50.toFixed(2)} ms, p99 ${b.p99.toFixed(2)} ms)${one ? `, ${(b.perSecond / one).toFixed(2)}x one process` : ''}`
        : `  ${r.count} process(es): no step stayed under ${o.p99} ms`);
    }
    console.log(`  machine: ${os.cpus().length} cores, load ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} after the run (other work shares it)`);
    if (o.json) fs.writeFileSync(o.json, JSON.stringify({ cores: os.cpus().length, results }, null, 2));
  } finally {
    clearTimeout(watchdog);
    cleanup();
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(`load: ${e.stack || e}`);
  process.exit(1);
});
