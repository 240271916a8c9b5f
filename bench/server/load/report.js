'use strict';
// Turns the merged phase results into the printed comparison and a JSON record.
const { summary } = require('../shared/common');

const f1 = (x) => (Number.isFinite(x) ? x.toFixed(1) : '-');
const f0 = (x) => (Number.isFinite(x) ? x.toFixed(0) : '-');

function fanoutFigures(t) {
  const s = summary(t.latencies);
  const h = summary(t.http);
  const pushes = t.changes * 4;
  return {
    changes: t.changes, pushes, lostPushes: t.lost, refused: t.refused.length, firstRefusal: t.refused[0],
    changesPerSec: t.changes / t.seconds,
    p50: s.p50, p99: s.p99, max: s.max, httpP50: h.p50, httpP99: h.p99,
    cpuMs: t.cpuMs, cpuUsPerPush: pushes ? (t.cpuMs * 1000) / pushes : NaN,
    kernelUsPerPush: pushes ? (t.kernelMs * 1000) / pushes : NaN,
    cpuCorePercent: (t.cpuMs / (t.seconds * 1000)) * 100,
  };
}

function requestFigures(t) {
  const s = summary(t.latencies);
  return {
    requests: s.count, errors: t.errors, reconnects: t.reconnects,
    perSec: s.count / t.seconds, p50: s.p50, p99: s.p99, max: s.max,
    mbPerSec: t.bytes / t.seconds / 1e6,
    cpuMs: t.cpuMs, cpuUsPerRequest: s.count ? (t.cpuMs * 1000) / s.count : NaN,
    cpuCorePercent: (t.cpuMs / (t.seconds * 1000)) * 100,
  };
}

// One line of the table: a figure for every server, then each of ours over the reference.
function row(label, names, figures, fmt, withRatio = true) {
  const ref = figures.reference;
  const cells = names.map((n) => fmt(figures[n]).padStart(12));
  const ratios = names.filter((n) => n !== 'reference').map((n) => {
    const v = figures[n];
    return (withRatio && typeof v === 'number' && ref ? (v / ref).toFixed(2) : '').padStart(12);
  });
  return `| ${label.padEnd(36)} | ${cells.join(' | ')} | ${ratios.join(' | ')} |`;
}

const pick = (per, key) => Object.fromEntries(Object.entries(per).map(([n, f]) => [n, key(f)]));

function fanoutRows(title, names, per) {
  return [
    row(`${title}: to all four, p50 (ms)`, names, pick(per, (f) => f.p50), f1),
    row(`${title}: to all four, p99 (ms)`, names, pick(per, (f) => f.p99), f1),
    row(`${title}: max (ms)`, names, pick(per, (f) => f.max), f1),
    row(`${title}: ready answered, p99 (ms)`, names, pick(per, (f) => f.httpP99), f1),
    row(`${title}: changes per second`, names, pick(per, (f) => f.changesPerSec), f0),
    row(`${title}: pushes delivered/lost`, names, per, (x) => `${x.pushes}/${x.lostPushes}`, false),
    row(`${title}: server CPU per push (µs)`, names, pick(per, (f) => f.cpuUsPerPush), f1),
    row(`${title}:   of it in the kernel (µs)`, names, pick(per, (f) => f.kernelUsPerPush), f1),
    row(`${title}: server busy (% of a core)`, names, pick(per, (f) => f.cpuCorePercent), f0),
  ];
}

const verdict = (ok) => (ok ? 'met' : 'MISSED');
const mapNames = (names, fn) => Object.fromEntries(names.map((n) => [n, fn(n)]));

function report(o, names, totals, rounds, games, extra) {
  const steady = mapNames(names, (n) => fanoutFigures(totals.fanout[n]));
  const burst = mapNames(names, (n) => fanoutFigures(totals.wave[n]));
  const list = mapNames(names, (n) => requestFigures(totals.requests[n]));
  const ours = names.filter((n) => n !== 'reference');
  const lines = [
    '',
    `Load at ${o.clients} clients (${o.clients / 4} tables: 3 seated + 1 watching), ${o.rounds} interleaved rounds of ${o.phase} s per phase.`,
    `steady: each table toggles a ready flag every ~${o.period} ms; burst: every table at once, again ${o.wavePause} ms after all arrived;`,
    `list: GET /api/tables on ${o.connections} keep-alive connections. Columns: vorta-server by front (and loop), the reference.`,
    `Machine: ${extra.cores} cores, load average ${extra.loadBefore.toFixed(1)} before the run and ${extra.loadAfter.toFixed(1)} after it`,
    '(other work on the machine widens the tails; compare runs at a similar load).',
    '',
    `| ${'figure'.padEnd(36)} | ${names.map((n) => n.padStart(12)).join(' | ')} | ${ours.map((n) => `${n}/ref`.padStart(12)).join(' | ')} |`,
    `|${'-'.repeat(38)}|${names.map(() => '-'.repeat(14)).join('|')}|${ours.map(() => '-'.repeat(14)).join('|')}|`,
    ...fanoutRows('steady', names, steady),
    ...fanoutRows('burst', names, burst),
    row('list: requests/s', names, pick(list, (f) => f.perSec), f0),
    row('list: p50 (ms)', names, pick(list, (f) => f.p50), f1),
    row('list: p99 (ms)', names, pick(list, (f) => f.p99), f1),
    row('list: errors', names, pick(list, (f) => f.errors), String, false),
    row('list: server CPU per request (µs)', names, pick(list, (f) => f.cpuUsPerRequest), f1),
    row('list: server busy (% of a core)', names, pick(list, (f) => f.cpuCorePercent), f0),
    row('sign-up of all users (s, untimed)', names, extra.signUp, f1, false),
    '',
    'Per round (steady p99 / burst p99 ms, list requests/s):',
  ];
  for (let i = 0; i < rounds.fanout.reference.length; i++) {
    const one = (s) => `${s} ${f1(fanoutFigures(rounds.fanout[s][i]).p99)} / ${f1(fanoutFigures(rounds.wave[s][i]).p99)} ms, ${f0(requestFigures(rounds.requests[s][i]).perSec)} req/s`;
    lines.push(`  round ${i + 1}: ${names.map(one).join('; ')}`);
  }
  for (const n of names)
    for (const [phase, f] of [['steady', steady[n]], ['burst', burst[n]]])
      if (f.refused) lines.push(`  ${n} (${phase}): ${f.refused} refused changes, first: ${f.firstRefusal}`);
  const r = { steady: steady.reference, burst: burst.reference, list: list.reference };
  const targets = {};
  lines.push('', 'Targets (issue 14: each of ours against the reference):');
  for (const n of ours) {
    const g = games?.[n]?.figures?.quick;
    targets[n] = {
      steadyP99: steady[n].p99 <= r.steady.p99 / 2,
      burstP99: burst[n].p99 <= r.burst.p99 / 2,
      cpuPerPush: steady[n].cpuUsPerPush <= r.steady.cpuUsPerPush / 2 && burst[n].cpuUsPerPush <= r.burst.cpuUsPerPush / 2,
      requests: list[n].perSec >= 10 * r.list.perSec,
      games: g ? g.otherP99 < 8 : null,
    };
    const t = targets[n];
    lines.push(`  ${n}: steady p99 ≤ ½ ref ${verdict(t.steadyP99)} (${f1(steady[n].p99)} vs ${f1(r.steady.p99 / 2)} ms);` +
      ` burst p99 ≤ ½ ref ${verdict(t.burstP99)} (${f1(burst[n].p99)} vs ${f1(r.burst.p99 / 2)} ms);`);
    lines.push(`    CPU per push ≤ ½ ref ${verdict(t.cpuPerPush)} (steady ${f1(steady[n].cpuUsPerPush)} vs ${f1(r.steady.cpuUsPerPush / 2)} µs, burst ${f1(burst[n].cpuUsPerPush)} vs ${f1(r.burst.cpuUsPerPush / 2)} µs);` +
      ` list ≥ 10× ref ${verdict(t.requests)} (${f0(list[n].perSec)} vs ${f0(10 * r.list.perSec)});` +
      ` games p99 < 8 ms ${t.games === null ? 'not measured' : verdict(t.games)}${g ? ` (${f1(g.otherP99)} ms)` : ''}`);
  }
  for (const n of ours)
    if (games?.[n]) lines.push('', `${n}:`, ...games[n].lines);
  return {
    text: lines.join('\n'),
    figures: { options: o, names, steady, burst, requests: list, targets, signUp: extra.signUp, machine: { cores: extra.cores, loadBefore: extra.loadBefore, loadAfter: extra.loadAfter }, games: mapNames(ours, (n) => games?.[n]?.figures ?? null) },
  };
}

module.exports = { report };
