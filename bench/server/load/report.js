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
    changes: t.changes, pushes, lostPushes: t.lost, refused: t.refused.length, firstRefusal: t.refused[0],
    changesPerSec: t.changes / t.seconds,
    p50: s.p50, p99: s.p99, max: s.max, httpP50: h.p50, httpP99: h.p99,
    cpuMs: t.cpuMs, cpuUsPerPush: pushes ? (t.cpuMs * 1000) / pushes : NaN,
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

function row(label, ours, ref, fmt, withRatio = true) {
  const r = withRatio && typeof ours === 'number' && ref ? (ours / ref).toFixed(2) : '';
  return `| ${label.padEnd(36)} | ${fmt(ours).padStart(12)} | ${fmt(ref).padStart(12)} | ${String(r).padStart(14)} |`;
}

function fanoutRows(title, o, r) {
  return [
    row(`${title}: to all four, p50 (ms)`, o.p50, r.p50, f1),
    row(`${title}: to all four, p99 (ms)`, o.p99, r.p99, f1),
    row(`${title}: max (ms)`, o.max, r.max, f1),
    row(`${title}: ready answered, p99 (ms)`, o.httpP99, r.httpP99, f1),
    row(`${title}: changes per second`, o.changesPerSec, r.changesPerSec, f0),
    row(`${title}: pushes delivered/lost`, o, r, (x) => `${x.pushes}/${x.lostPushes}`),
    row(`${title}: server CPU per push (µs)`, o.cpuUsPerPush, r.cpuUsPerPush, f1),
    row(`${title}: server busy (% of a core)`, o.cpuCorePercent, r.cpuCorePercent, f0),
  ];
}

const verdict = (ok) => (ok ? 'met' : 'MISSED');

function report(o, totals, rounds, games, extra) {
  const fo = fanoutFigures(totals.fanout.ours);
  const fr = fanoutFigures(totals.fanout.reference);
  const wo = fanoutFigures(totals.wave.ours);
  const wr = fanoutFigures(totals.wave.reference);
  const ro = requestFigures(totals.requests.ours);
  const rr = requestFigures(totals.requests.reference);
  const lines = [
    '',
    `Load at ${o.clients} clients (${o.clients / 4} tables: 3 seated + 1 watching), ${o.rounds} interleaved rounds of ${o.phase} s per phase.`,
    `steady: each table toggles a ready flag every ~${o.period} ms; burst: every table at once, again ${o.wavePause} ms after all arrived;`,
    `list: GET /api/tables on ${o.connections} keep-alive connections.`,
    '',
    `| ${'figure'.padEnd(36)} | ${'vorta-server'.padStart(12)} | ${'reference'.padStart(12)} | ${'ours/reference'.padStart(14)} |`,
    `|${'-'.repeat(38)}|${'-'.repeat(14)}|${'-'.repeat(14)}|${'-'.repeat(16)}|`,
    ...fanoutRows('steady', fo, fr),
    ...fanoutRows('burst', wo, wr),
    row('list: requests/s', ro.perSec, rr.perSec, f0),
    row('list: p50 (ms)', ro.p50, rr.p50, f1),
    row('list: p99 (ms)', ro.p99, rr.p99, f1),
    row('list: errors', ro.errors, rr.errors, String, false),
    row('list: server CPU per request (µs)', ro.cpuUsPerRequest, rr.cpuUsPerRequest, f1),
    row('list: server busy (% of a core)', ro.cpuCorePercent, rr.cpuCorePercent, f0),
    row('sign-up of all users (s, untimed)', extra.signUp.ours, extra.signUp.reference, f1, false),
    '',
    'Per round (steady p99 / burst p99 ms, list requests/s):',
  ];
  for (let i = 0; i < rounds.fanout.ours.length; i++) {
    const one = (s) => `${f1(fanoutFigures(rounds.fanout[s][i]).p99)} / ${f1(fanoutFigures(rounds.wave[s][i]).p99)} ms, ${f0(requestFigures(rounds.requests[s][i]).perSec)} req/s`;
    lines.push(`  round ${i + 1}: ours ${one('ours')}; reference ${one('reference')}`);
  }
  for (const [name, f] of [['ours', fo], ['reference', fr], ['ours (burst)', wo], ['reference (burst)', wr]])
    if (f.refused) lines.push(`  ${name}: ${f.refused} refused changes, first: ${f.firstRefusal}`);
  const targets = {
    steadyP99HalfOfReference: fo.p99 <= fr.p99 / 2,
    burstP99HalfOfReference: wo.p99 <= wr.p99 / 2,
    requestsTwiceReference: ro.perSec >= 2 * rr.perSec,
    lowerCpuPerPush: fo.cpuUsPerPush < fr.cpuUsPerPush && wo.cpuUsPerPush < wr.cpuUsPerPush,
  };
  lines.push('', 'Targets:',
    `  fan-out p99 at most half the reference's, steady: ${verdict(targets.steadyP99HalfOfReference)} (${f1(fo.p99)} vs ${f1(fr.p99 / 2)} ms)`,
    `  fan-out p99 at most half the reference's, burst: ${verdict(targets.burstP99HalfOfReference)} (${f1(wo.p99)} vs ${f1(wr.p99 / 2)} ms)`,
    `  at least twice the reference's requests/s: ${verdict(targets.requestsTwiceReference)} (${f0(ro.perSec)} vs ${f0(2 * rr.perSec)})`,
    `  lower CPU per push: ${verdict(targets.lowerCpuPerPush)} (steady ${f1(fo.cpuUsPerPush)} vs ${f1(fr.cpuUsPerPush)} µs, burst ${f1(wo.cpuUsPerPush)} vs ${f1(wr.cpuUsPerPush)} µs)`);
  if (games) lines.push('', ...games.lines);
  return {
    text: lines.join('\n'),
    figures: { options: o, steady: { ours: fo, reference: fr }, burst: { ours: wo, reference: wr }, requests: { ours: ro, reference: rr }, targets, signUp: extra.signUp, games: games && games.figures },
  };
}

module.exports = { report };
