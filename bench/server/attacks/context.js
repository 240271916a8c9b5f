'use strict';
// What each attack is given: fresh servers on copies of the prepared population, the
// population's accounts, and the measurement around the attack (the honest client's figures,
// the server's peak memory and processor time).
const fs = require('node:fs');
const path = require('node:path');
const servers = require('../shared/servers');
const { request, inParallel, nowMs, sleep } = require('../shared/common');

const PASSWORD = 'saldiri-parola-1';

async function signUp(base, name) {
  const r = await request(base, 'POST', '/api/auth/signup', {
    body: { username: name, email: `${name}@attacks.test`, password: PASSWORD },
  });
  if (r.status !== 200) throw new Error(`sign-up of ${name} refused: ${r.status} ${JSON.stringify(r.body)}`);
  return { name, token: r.body.token, id: r.body.user.id };
}

const names = (prefix, count, width) => Array.from({ length: count }, (_, i) => `${prefix}${String(i).padStart(width, '0')}`);

// The accounts every attack's store starts with, signed up once on a setup server (limits off):
// the honest client, a crowd for the lobby with cheap password hashes (their hashes are never
// checked), and a few accounts hashed as the server ships, for the attacks on logins.
async function preparePopulation(bin, scratch, crowd, spare, real) {
  const dir = path.join(scratch, 'population');
  fs.mkdirSync(dir, { recursive: true });
  const log = path.join(scratch, 'population.log');
  const started = nowMs();
  let s = await servers.startServer('vorta-server', bin,
    servers.oursArgs(dir, ['--pwhash-ops', '1', '--pwhash-mem', '8']), log);
  const cheap = await inParallel(['durust', ...names('oyuncu', crowd + spare, 4)], 16, (n) => signUp(s.base, n));
  await servers.stopServer(s);
  s = await servers.startServer('vorta-server', bin, servers.oursArgs(dir), log);
  const hashed = await inParallel(names('gercek', real, 2), 8, (n) => signUp(s.base, n));
  await servers.stopServer(s);
  return {
    dir,
    honest: cheap[0],
    crowd: cheap.slice(1, 1 + crowd),
    spare: cheap.slice(1 + crowd),
    real: hashed,
    password: PASSWORD,
    seconds: (nowMs() - started) / 1000,
  };
}

class AttackContext {
  constructor(run, attack) {
    this.run = run;
    this.attack = attack;
    this.dir = path.join(run.scratch, attack.name);
    this.live = [];
    this.folders = 0;
    this.notes = []; // options other than the shipped ones, and why
    fs.mkdirSync(this.dir, { recursive: true });
  }

  get pop() {
    return this.run.population;
  }

  // Says in the output what this attack runs with other than the server's defaults.
  note(text) {
    this.notes.push(text);
  }

  // A new data folder holding a copy of the population's store.
  freshFolder() {
    const dir = path.join(this.dir, `data${++this.folders}`);
    fs.mkdirSync(dir, { recursive: true });
    for (const f of fs.readdirSync(this.pop.dir)) fs.copyFileSync(path.join(this.pop.dir, f), path.join(dir, f));
    return dir;
  }

  // A fresh server on loopback port 0 with the limits as shipped and `args` on top; with
  // `nofile`, under that limit of open files.
  async server({ args = [], nofile = 0, dir = this.freshFolder() } = {}) {
    const argv = ['-a', '127.0.0.1', '-p', '0', '-d', dir, ...args];
    const [command, full] = nofile
      ? ['prlimit', [`--nofile=${nofile}:${nofile}`, '--', this.run.bin, ...argv]]
      : [this.run.bin, argv];
    const began = nowMs();
    const s = await servers.startServer('vorta-server', command, full, path.join(this.dir, 'server.log'));
    s.startMs = nowMs() - began;
    s.port = Number(new URL(s.base).port);
    Object.assign(s, { dir, args, nofile });
    this.live.push(s);
    return s;
  }

  async stop(s, { kill = false } = {}) {
    this.live = this.live.filter((x) => x !== s);
    if (!kill) return servers.stopServer(s);
    if (s.child.exitCode !== null || s.child.signalCode) return undefined;
    const gone = new Promise((r) => s.child.once('exit', r));
    s.child.kill('SIGKILL');
    return gone;
  }

  // The same folder and options again; the new server's start time is in `startMs`.
  async restart(s, { kill = false } = {}) {
    await this.stop(s, { kill });
    return this.server({ args: s.args, nofile: s.nofile, dir: s.dir });
  }

  storeFile(s) {
    return path.join(s.dir, 'vorta.sqlite');
  }

  honestLogin(s, user) {
    return this.run.honest.ask(0, { cmd: 'login', base: s.base, name: user.name, password: this.pop.password });
  }

  // Runs the attack `fn` while the honest client probes `s`; `fn` returns the outcome's lines.
  async measure(s, fn) {
    await this.run.honest.ask(0, { cmd: 'start', base: s.base, token: this.pop.honest.token, pid: s.pid });
    await sleep(300); // the honest socket is in the lobby before the attack begins
    const cpu0 = servers.cpuMs(s.pid);
    const rssBeforeKib = servers.rssKib(s.pid);
    const began = nowMs();
    let outcome;
    let cpuMs = NaN;
    try {
      outcome = await fn();
    } finally {
      try { cpuMs = servers.cpuMs(s.pid) - cpu0; } catch { /* the server has gone */ }
    }
    const seconds = (nowMs() - began) / 1000;
    const honest = await this.run.honest.ask(0, { cmd: 'stop' });
    return { outcome: [].concat(outcome), seconds, cpuMs, rssBeforeKib, rssPeakKib: honest.rssMaxKib, health: honest.health, ping: honest.ping };
  }

  async close() {
    await Promise.all(this.live.map((s) => servers.stopServer(s)));
    this.live = [];
  }
}

// Waits until the server has had nothing to do for a while (its password work done, say):
// at most `limitMs`; the time it took.
async function untilIdle(pid, limitMs, quietMs = 500) {
  const began = nowMs();
  let last = servers.cpuMs(pid);
  let quietSince = nowMs();
  while (nowMs() - began < limitMs) {
    await sleep(100);
    const now = servers.cpuMs(pid);
    if (now - last > 10) quietSince = nowMs();
    last = now;
    if (nowMs() - quietSince >= quietMs) break;
  }
  return nowMs() - began;
}

module.exports = { AttackContext, preparePopulation, untilIdle, PASSWORD };
