'use strict';
// The printed result: one row of figures per attack, then what each attack got.
const { ms1 } = require('./units');

// The event loop's goal under every attack: an honest /health answered within this.
const HEALTH_P99_GOAL_MS = 50;

const mib = (kib) => (Number.isFinite(kib) ? (kib / 1024).toFixed(0) : '-');
const failures = (f) => (f && f.failures ? `${f.failures} (${Object.entries(f.failureKinds).map(([k, n]) => `${n} ${k}`).join(', ')})` : '0');

function row(r) {
  if (r.error) return `| ${r.name.padEnd(22)} | ${String(r.item).padStart(2)} | FAILED: ${r.error}`;
  const h = r.health;
  const cpu = `${(r.cpuMs / 1000).toFixed(1)} (${((r.cpuMs / (r.seconds * 1000)) * 100).toFixed(0)}%)`;
  return `| ${r.name.padEnd(22)} | ${String(r.item).padStart(2)} | ${ms1(h.p50).padStart(6)} | ${ms1(h.p99).padStart(7)} | ${ms1(h.max).padStart(7)} ` +
    `| ${String(h.failures).padStart(4)} | ${ms1(r.ping.p99).padStart(7)} | ${String(r.ping.failures).padStart(4)} ` +
    `| ${`${mib(r.rssBeforeKib)} → ${mib(r.rssPeakKib)}`.padStart(11)} | ${cpu.padStart(11)} | ${r.seconds.toFixed(1).padStart(5)} |`;
}

function report(results, machine) {
  const lines = [
    '',
    'Attacks on vorta-server, each against a fresh server (loopback, port 0, a copy of the prepared accounts),',
    'with the limits as shipped unless said below. Meanwhile an honest client asks GET /health every 100 ms on one',
    'kept-alive connection and pings on a signed-in channel socket in the lobby every 100 ms.',
    `Machine: ${machine.cores} cores; load average (1 min) during the run ${machine.loadMin.toFixed(1)}–${machine.loadMax.toFixed(1)}, ` +
      `mean ${machine.loadMean.toFixed(1)}; the run took ${machine.minutes.toFixed(1)} min.`,
    '',
    `| ${'attack'.padEnd(22)} | it | health | p99 ms | max ms | fail | ping p99 | fail | RSS MiB | CPU s (core) | secs |`,
    `| ${'(issue item)'.padEnd(22)} |    | p50 ms |        |        |      |  ms     |      | → peak  |              |      |`,
    `|${'-'.repeat(24)}|----|--------|---------|---------|------|---------|------|-------------|-------------|-------|`,
    ...results.map(row),
    '',
  ];
  for (const r of results) {
    lines.push(`${r.name} (${r.item}): ${r.title}`);
    for (const n of r.notes) lines.push(`    option: ${n}`);
    if (r.error) lines.push(`    FAILED: ${r.error}`);
    for (const o of r.outcome || []) lines.push(`    ${o}`);
    if (r.health && (r.health.failures || r.ping.failures))
      lines.push(`    honest client: /health failures ${failures(r.health)}, ping failures ${failures(r.ping)}`);
  }
  const missed = results.filter((r) => r.health && !(r.health.p99 < HEALTH_P99_GOAL_MS && r.health.failures === 0));
  lines.push('');
  lines.push(missed.length === 0
    ? `/health p99 under ${HEALTH_P99_GOAL_MS} ms with no failure during every attack: met`
    : `/health p99 under ${HEALTH_P99_GOAL_MS} ms with no failure: MISSED during ${missed.map((r) => `${r.name} (p99 ${ms1(r.health.p99)} ms, ${r.health.failures} failed)`).join(', ')}`);
  return lines.join('\n');
}

module.exports = { report };
