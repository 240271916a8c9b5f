'use strict';
// Attacks on the store and on what the server keeps of the past: the log (WAL) under one
// user's churn of tables, and a server with 40,000 finished games behind it.
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');
const servers = require('../shared/servers');
const { request, nowMs, sleep } = require('../shared/common');
const { kb, mb, secs } = require('./units');

const fileSize = (file) => { try { return fs.statSync(file).size; } catch { return 0; } };

const walChurn = {
  name: 'wal-churn',
  item: 7,
  title: 'one user making a table and leaving it, as fast as the server answers, for 30 s; then killed and started again',
  async run(ctx) {
    ctx.note('--limit-tables 0 --limit-tables-per-address 0: as shipped one user makes 10 tables a minute, which writes nothing worth measuring');
    const s = await ctx.server({ args: ['--limit-tables', '0', '--limit-tables-per-address', '0'] });
    const store = ctx.storeFile(s);
    const wal = `${store}-wal`;
    const user = ctx.pop.crowd[0];
    let largest = 0;
    const sample = setInterval(() => { largest = Math.max(largest, fileSize(wal)); }, 25);
    let changes = 0;
    let refused = null;
    const durationMs = 30000;
    const figures = await ctx.measure(s, async () => {
      const began = nowMs();
      while (nowMs() - began < durationMs) {
        const made = await request(s.base, 'POST', '/api/tables', { token: user.token, body: {} });
        if (made.status !== 200) { refused = `${made.status} ${made.body?.error}`; break; }
        const left = await request(s.base, 'POST', `/api/tables/${made.body.table._id}/leave`, { token: user.token });
        if (left.status !== 200) { refused = `${left.status} ${left.body?.error}`; break; }
        changes += 2;
      }
      const seconds = (nowMs() - began) / 1000;
      clearInterval(sample);
      largest = Math.max(largest, fileSize(wal));
      return `${changes} changes in ${secs(seconds * 1000)} (${(changes / seconds).toFixed(0)}/s)${refused ? `, then refused ${refused}` : ''}: ` +
        `the log's largest size ${mb(largest)} MiB, ${mb(fileSize(wal))} MiB at the end, beside a database of ${mb(fileSize(store))} MiB`;
    });
    const walBeforeKill = fileSize(wal);
    const again = await ctx.restart(s, { kill: true });
    figures.outcome.push(`killed (SIGKILL) with a log of ${mb(walBeforeKill)} MiB: listening again after ${again.startMs.toFixed(0)} ms with a log of ${kb(fileSize(wal))} KiB`);
    figures.walLargestBytes = largest;
    return figures;
  },
};

const ID = /^[0-9a-f]{24}$/;

// The store's statements that copy one finished game and its table `count` times under new
// ids (the first eight hex digits of an id are its time, the rest is random).
function cloneSql(tableId, gameId, count) {
  if (!ID.test(tableId) || !ID.test(gameId)) throw new Error(`not ids: ${tableId} ${gameId}`);
  const newId = (column) => `substr(${column}, 1, 8) || printf('%016x', n.i)`;
  return `BEGIN;
CREATE TEMP TABLE n (i INTEGER PRIMARY KEY);
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < ${count}) INSERT INTO n SELECT i FROM c;
INSERT INTO tables (id, name, status, capacity, rules, seats, creator_id, current_game, created_at)
  SELECT ${newId('t.id')}, 'Masa ' || (100000 + n.i), t.status, t.capacity, t.rules, t.seats, t.creator_id,
         ${newId('t.current_game')}, t.created_at
  FROM n, tables t WHERE t.id = '${tableId}';
INSERT INTO games (id, table_id, status, players, engine, created_at, updated_at)
  SELECT ${newId('g.id')}, ${newId('g.table_id')}, g.status, g.players, g.engine, g.created_at, g.updated_at
  FROM n, games g WHERE g.id = '${gameId}';
COMMIT;
SELECT count(*) FROM games WHERE status = 'finished';`;
}

// Processor time and resident memory of a server that nobody talks to, over `ms`.
async function idleFigures(s, ms) {
  const cpu0 = servers.cpuMs(s.pid);
  await sleep(ms);
  const cpu = servers.cpuMs(s.pid) - cpu0;
  return { cpuMs: cpu, percent: (cpu / ms) * 100, rssKib: servers.rssKib(s.pid) };
}

const finishedGames = {
  name: 'finished-games',
  item: 8,
  title: 'a restart with 40,000 finished games in the store; idle processor time and memory with no client',
  async run(ctx) {
    const count = 40000;
    const s = await ctx.server();
    const freshStartMs = s.startMs;
    const fresh = await idleFigures(s, 3000);
    // One real game to its end, as the server writes it: a person and three bots, and the person
    // surrenders, which leaves bots alone and ends the game.
    const user = ctx.pop.crowd[0];
    const made = await request(s.base, 'POST', '/api/tables', { token: user.token, body: { capacity: 4 } });
    const tableId = made.body?.table?._id;
    let table = null;
    for (let i = 0; i < 3; i++) table = (await request(s.base, 'POST', `/api/tables/${tableId}/ai`, { token: user.token, body: {} })).body?.table;
    const gameId = table?.currentGame;
    const gave = await request(s.base, 'POST', `/api/games/${gameId}/surrender`, { token: user.token });
    const closed = await request(s.base, 'GET', `/api/tables/${tableId}`, { token: user.token });
    if (gave.status !== 200 || closed.body?.table?.status !== 'finished')
      throw new Error(`the game did not finish: ${gave.status} ${JSON.stringify(closed.body).slice(0, 200)}`);
    await ctx.stop(s);
    const began = nowMs();
    const finished = Number(execFileSync('sqlite3', [ctx.storeFile(s), cloneSql(tableId, gameId, count)]).toString().trim());
    const cloneMs = nowMs() - began;
    const again = await ctx.server({ dir: s.dir });
    const idle = await idleFigures(again, 5000);
    const copy = `${tableId.slice(0, 8)}${(count >> 1).toString(16).padStart(16, '0')}`;
    const read = await request(again.base, 'GET', `/api/tables/${copy}`, { token: user.token });
    const figures = await ctx.measure(again, () => sleep(5000).then(() => []));
    figures.outcome = [
      `${finished} finished games in the store (one played to its end, copied ${count} times in ${secs(cloneMs)}; the store is ${mb(fileSize(ctx.storeFile(s)))} MiB)`,
      `restart: listening after ${again.startMs.toFixed(0)} ms (${freshStartMs.toFixed(0)} ms with none); ${mb(idle.rssKib * 1024)} MiB resident (${mb(fresh.rssKib * 1024)} MiB with none)`,
      `idle with no client for 5 s: ${idle.cpuMs.toFixed(0)} ms of processor time, ${idle.percent.toFixed(1)} % of a core (${fresh.percent.toFixed(1)} % with none, over 3 s)`,
      `an old table read back: ${read.status} ${read.body?.table?.status ?? read.body?.error}; the figures above: 5 s of the honest client alone`,
    ];
    Object.assign(figures, { restartMs: again.startMs, idleCpuPercent: idle.percent, idleRssKib: idle.rssKib });
    return figures;
  },
};

module.exports = [walChurn, finishedGames];
