'use strict';
// Turns the merged phase results into the printed comparison and a JSON record.
const { summary } = require('./common');

const f1 = (x) => (Number.isFinite(x) ? x.toFixed(1) : '-');
const f0 = (x) => (Number.isFinite(x) ? x.toFixed(0) : '-');

function fanoutFigures(t) {
  const s = summary(t.latencies);
  const h = summary(t.http);
  const pushes = t.changes * 4;
  return {
    changes: t.changes, pushes, lostPushes: t.lost, refused: t.refused.length,
    changesPerSec: t.changes / t.seconds,
    p50: s.p50, p99: s.p99, max: s.max, httpP50: h.p50, httpP99: h.p99,
    cpuMs: t.cpuMs, cpuUsPerPush: pushes ? (t.cpuMs * 1000) / pushes : NaN,
  };
}

function requestFigures(t) {
  const s = summary(t.latencies);
  return {
    requests: s.count, errors: t.errors, reconnects: t.reconnects,
    perSec: s.count / t.seconds, p50: s.p50, p99: s.p99, max: s.max,
    mbPerSec: t.bytes / t.seconds / 1e6,
    cpuMs: t.cpuMs, cpuUsPerRequest: s.count ? (t.cpuMs * 1000) / s.count : NaN,
  };
}

function row(label, ours, ref, fmt, withRatio = true) {
  const r = withRatio && typeof ours === 'number' && ref ? (ours / ref).toFixed(2) : '';
  return `| ${label.padEnd(34)} | ${fmt(ours).padStart(12)} | ${fmt(ref).padStart(12)} | ${String(r).padStart(14)} |`;
}

function verdict(ok) {
  return ok ? 'met' : 'MISSED';
}

function report(o, totals, rounds, games, extra) {
  const fo = fanoutFigures(totals.fanout.ours);
  const fr = fanoutFigures(totals.fanout.reference);
  const ro = requestFigures(totals.requests.ours);
  const rr = requestFigures(totals.requests.reference);
  const lines = [
    '',
    `Load at ${o.clients} clients (${o.clients / 4} tables: 3 seated + 1 watching), ${o.rounds} interleaved rounds of ${o.phase} s,`,
    `one ready toggle per table every ~${o.period} ms, GET /api/tables on ${o.connections} keep-alive connections.`,
    '',
    `| ${'figure'.padEnd(34)} | ${'vorta-server'.padStart(12)} | ${'reference'.padStart(12)} | ${'ours/reference'.padStart(14)} |`,
    `|${'-'.repeat(36)}|${'-'.repeat(14)}|${'-'.repeat(14)}|${'-'.repeat(16)}|`,
    row('fan-out to all four, p50 (ms)', fo.p50, fr.p50, f1),
    row('fan-out to all four, p99 (ms)', fo.p99, fr.p99, f1),
    row('fan-out max (ms)', fo.max, fr.max, f1),
    row('ready request answered, p99 (ms)', fo.httpP99, fr.httpP99, f1),
    row('table changes per second', fo.changesPerSec, fr.changesPerSec, f0),
    row('pushes delivered / lost', fo, fr, (x) => `${x.pushes}/${x.lostPushes}`),
    row('server CPU per push (µs)', fo.cpuUsPerPush, fr.cpuUsPerPush, f1),
    row('GET /api/tables requests/s', ro.perSec, rr.perSec, f0),
    row('GET /api/tables p50 (ms)', ro.p50, rr.p50, f1),
    row('GET /api/tables p99 (ms)', ro.p99, rr.p99, f1),
    row('GET errors', ro.errors, rr.errors, String, false),
    row('server CPU per request (µs)', ro.cpuUsPerRequest, rr.cpuUsPerRequest, f1),
    row('sign-up of all users (s, untimed)', extra.signUp.ours, extra.signUp.reference, f1, false),
    '',
    'Per round (fan-out p99 ms, requests/s):',
  ];
  for (let i = 0; i < rounds.fanout.ours.length; i++) {
    const a = fanoutFigures(rounds.fanout.ours[i]);
    const b = fanoutFigures(rounds.fanout.reference[i]);
    const c = requestFigures(rounds.requests.ours[i]);
    const d = requestFigures(rounds.requests.reference[i]);
    lines.push(`  round ${i + 1}: ours ${f1(a.p99)} ms / ${f0(c.perSec)} req/s, reference ${f1(b.p99)} ms / ${f0(d.perSec)} req/s`);
  }
  const targets = {
    fanoutP99HalfOfReference: fo.p99 <= fr.p99 / 2,
    requestsTwiceReference: ro.perSec >= 2 * rr.perSec,
    lowerCpuPerPush: fo.cpuUsPerPush < fr.cpuUsPerPush,
  };
  lines.push('', 'Targets:',
    `  fan-out p99 at most half the reference's: ${verdict(targets.fanoutP99HalfOfReference)} (${f1(fo.p99)} vs ${f1(fr.p99 / 2)} ms)`,
    `  at least twice the reference's requests/s: ${verdict(targets.requestsTwiceReference)} (${f0(ro.perSec)} vs ${f0(2 * rr.perSec)})`,
    `  lower CPU per push: ${verdict(targets.lowerCpuPerPush)} (${f1(fo.cpuUsPerPush)} vs ${f1(fr.cpuUsPerPush)} µs)`);
  if (games) lines.push('', ...games.lines);
  return { text: lines.join('\n'), figures: { options: o, fanout: { ours: fo, reference: fr }, requests: { ours: ro, reference: rr }, targets, games: games && games.figures } };
}

module.exports = { report };
