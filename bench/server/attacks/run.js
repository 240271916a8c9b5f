'use strict';
// Attack run: each attack on the server's resources in turn against a fresh vorta-server, with
// an honest client probing it meanwhile; prints what each attack got and what it cost.
//
//   node run.js --server build/load/server/vorta-server [--only NAME,NAME] [--list]
//               [--crowd 1000] [--json out.json] [--keep] [--scratch DIR] [--time-limit 900]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { WorkerPool } = require('../shared/pool');
const { nowMs, sleep } = require('../shared/common');
const { AttackContext, preparePopulation } = require('./context');
const { report } = require('./report');

const ATTACKS = [
  ...require('./channel-attacks'),
  ...require('./http-attacks'),
  ...require('./store-attacks'),
].sort((a, b) => a.item - b.item); // in the order of the issue's items
// No attack may run longer than this; most take well under a minute.
const ATTACK_LIMIT_S = 120;

function options(argv) {
  const o = { crowd: 1000, timeLimit: 900, keep: false, list: false };
  for (let i = 2; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, '').replace(/-(\w)/g, (_, c) => c.toUpperCase());
    if (key === 'keep' || key === 'list') { o[key] = true; continue; }
    const value = argv[++i];
    o[key] = ['server', 'json', 'scratch', 'only'].includes(key) ? value : Number(value);
  }
  if (!o.list && !o.server) throw new Error('--server PATH (the vorta-server binary) is required');
  const known = new Set(ATTACKS.map((a) => a.name));
  o.selected = o.only ? o.only.split(',').filter(Boolean) : ATTACKS.map((a) => a.name);
  for (const n of o.selected) if (!known.has(n)) throw new Error(`--only: no attack named ${n} (see --list)`);
  if (!(o.crowd >= 300)) throw new Error('--crowd must be at least 300');
  return o;
}

function withLimit(promise, seconds, what) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what} took over ${seconds} s`)), seconds * 1000); }),
  ]);
}

async function main() {
  const o = options(process.argv);
  if (o.list) {
    for (const a of ATTACKS) console.log(`${a.name.padEnd(24)} (${a.item}) ${a.title}`);
    return;
  }
  const loads = [os.loadavg()[0]];
  const loadTimer = setInterval(() => loads.push(os.loadavg()[0]), 5000);
  if (o.scratch) fs.mkdirSync(o.scratch, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(o.scratch || os.tmpdir(), 'vorta-attacks-'));
  const run = { bin: o.server, scratch, population: null, honest: null };
  let current = null;
  const cleanup = async () => {
    clearInterval(loadTimer);
    if (current) await current.close().catch(() => {});
    if (run.honest) await Promise.race([run.honest.close().catch(() => {}), sleep(3000)]);
    if (!o.keep) fs.rmSync(scratch, { recursive: true, force: true });
  };
  const watchdog = setTimeout(async () => {
    console.error(`attacks: time limit of ${o.timeLimit} s reached, stopping`);
    await cleanup();
    process.exit(3);
  }, o.timeLimit * 1000);

  const started = nowMs();
  const results = [];
  try {
    console.log(`attacks: scratch folder ${scratch}`);
    const spare = 4; // accounts outside the crowd: an attacker, a toggler, two players
    run.population = await preparePopulation(o.server, scratch, o.crowd, spare, 24);
    console.log(`attacks: population of ${o.crowd + spare + 1} cheap and 24 real accounts made in ${run.population.seconds.toFixed(1)} s`);
    run.honest = new WorkerPool(path.join(__dirname, 'honest.js'), 1, () => ({}));
    for (const name of o.selected) {
      const attack = ATTACKS.find((a) => a.name === name);
      current = new AttackContext(run, attack);
      const began = nowMs();
      let figures;
      try {
        figures = await withLimit(attack.run(current), ATTACK_LIMIT_S, name);
      } catch (e) {
        figures = { error: String(e && e.message || e) };
      }
      await current.close();
      const result = { name, item: attack.item, title: attack.title, notes: current.notes, wallSeconds: (nowMs() - began) / 1000, ...figures };
      current = null;
      results.push(result);
      console.log(`attacks: ${name} done in ${result.wallSeconds.toFixed(1)} s${result.error ? ` (FAILED: ${result.error})` : ''}`);
    }
    loads.push(os.loadavg()[0]);
    const machine = { cores: os.cpus().length, loadMin: Math.min(...loads), loadMax: Math.max(...loads), loadMean: loads.reduce((a, b) => a + b, 0) / loads.length, minutes: (nowMs() - started) / 60000 };
    console.log(report(results, machine));
    if (o.json) fs.writeFileSync(o.json, JSON.stringify({ machine, results }, null, 2));
  } finally {
    clearTimeout(watchdog);
    await cleanup();
  }
}

main().catch((e) => {
  console.error(e && e.stack || e);
  process.exit(1);
});
