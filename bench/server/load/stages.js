'use strict';
// Sums up a stage trace of vorta-server (VORTA_STAGE_TRACE): for the most common shape of
// record (a ready toggle: parsed, handler, committed, built, one frame per member, answered)
// the median and p99 of each stage's time since the request's last bytes reached the
// server's socket ("woke": the loop woke for the turn that read it; "parsed": its turn came
// to it), and of the step from the stage before.
const { summary } = require('../shared/common');

function summariseStages(name, text) {
  const records = text.split('\n').filter(Boolean).map((line) => {
    const parts = line.trim().split(/\s+/);
    const marks = [];
    for (let i = 0; i + 1 < parts.length; i += 2) marks.push([parts[i], Number(parts[i + 1])]);
    return marks;
  });
  const shapes = new Map();
  for (const r of records) {
    const shape = r.map(([s]) => s).join(' ');
    if (!shapes.has(shape)) shapes.set(shape, []);
    shapes.get(shape).push(r);
  }
  const [shape, common] = [...shapes.entries()].sort((a, b) => b[1].length - a[1].length)[0] ?? ['', []];
  const stages = shape.split(' ');
  const lines = [`Stages of one change on ${name}: ${common.length} of ${records.length} traced requests have the shape "${shape}" (µs)`,
    `  ${'stage'.padEnd(12)} ${'since arrival p50'.padStart(17)} ${'p99'.padStart(8)} ${'step p50'.padStart(9)} ${'p99'.padStart(8)}`];
  stages.forEach((stage, i) => {
    const at = summary(common.map((r) => r[i][1]));
    const step = summary(common.map((r) => r[i][1] - (i ? r[i - 1][1] : 0)));
    const label = stage === 'frame' ? `frame ${stages.slice(0, i + 1).filter((s) => s === 'frame').length}` : stage;
    lines.push(`  ${label.padEnd(12)} ${at.p50.toFixed(1).padStart(17)} ${at.p99.toFixed(1).padStart(8)} ${step.p50.toFixed(1).padStart(9)} ${step.p99.toFixed(1).padStart(8)}`);
  });
  return lines.join('\n');
}

module.exports = { summariseStages };
