'use strict';
// The game phase: `games` concurrent games on vorta-server, each with two scripted people
// and two of the server's bots. Timed: from a person's move request to that move's
// "game:state" reaching the other person of the game (and, separately, every person).
const path = require('node:path');
const { request, inParallel, summary } = require('../shared/common');
const { WorkerPool } = require('../shared/pool');
const servers = require('../shared/servers');

const f1 = (x) => (Number.isFinite(x) ? x.toFixed(1) : '-');

async function seatGame(base, [a, b]) {
  const made = await request(base, 'POST', '/api/tables', { token: a.token, body: { capacity: 4, minMoveTime: 60 } });
  if (made.status !== 200) throw new Error(`game table refused: ${made.status} ${JSON.stringify(made.body)}`);
  const tableId = made.body.table._id;
  const joined = await request(base, 'POST', `/api/tables/${tableId}/join`, { token: b.token });
  if (joined.status !== 200) throw new Error(`game table join refused: ${joined.status} ${JSON.stringify(joined.body)}`);
  let table = null;
  for (let i = 0; i < 2; i++) {
    const r = await request(base, 'POST', `/api/tables/${tableId}/ai`, { token: a.token, body: {} });
    if (r.status !== 200) throw new Error(`adding a bot refused: ${r.status} ${JSON.stringify(r.body)}`);
    table = r.body.table;
  }
  if (!table?.currentGame) throw new Error(`a full table started no game: ${JSON.stringify(table)}`);
  return { gameId: table.currentGame, people: [a, b] };
}

async function timedPlay(pool, ours, durationMs, thinkMs) {
  const cpu0 = servers.cpuMs(ours.pid);
  const parts = await pool.all({ cmd: 'run', durationMs, thinkMs });
  const cpuMs = servers.cpuMs(ours.pid) - cpu0;
  const m = { other: [], all: [], http: [], moves: 0, refused: 0, lost: 0, finished: 0, stuck: 0, refusals: {}, loopDelayP99: 0 };
  for (const p of parts) {
    m.loopDelayP99 = Math.max(m.loopDelayP99, p.loopDelayP99 ?? 0);
    for (const k of ['other', 'all', 'http']) m[k].push(...p[k]);
    for (const k of ['moves', 'refused', 'lost', 'finished', 'stuck']) m[k] += p[k];
    for (const [why, n] of Object.entries(p.refusals)) m.refusals[why] = (m.refusals[why] ?? 0) + n;
  }
  const other = summary(m.other);
  const all = summary(m.all);
  const http = summary(m.http);
  const seconds = durationMs / 1000;
  const figures = {
    moves: m.moves, movesPerSec: m.moves / seconds, thinkMs,
    otherP50: other.p50, otherP99: other.p99, otherMax: other.max, allP50: all.p50, allP99: all.p99,
    httpP50: http.p50, httpP99: http.p99, refused: m.refused, refusals: m.refusals, lostPushes: m.lost,
    finishedGames: m.finished, stuckTurns: m.stuck, serverCpuMs: cpuMs, targetMet: m.moves > 0 && other.p99 < 8,
    clientLoopDelayP99: m.loopDelayP99, clientThreads: parts.length,
  };
  const top = Object.entries(m.refusals).sort((x, y) => y[1] - x[1]).slice(0, 3);
  const lines = (title) => [
    `  ${title}: ${m.moves} timed person moves (${figures.movesPerSec.toFixed(0)}/s), ${m.refused} refused, ${m.lost} pushes lost, ${m.finished} games ended so far`,
    `    move -> "game:state" at the other person: p50 ${f1(other.p50)} ms, p99 ${f1(other.p99)} ms, max ${f1(other.max)} ms (at both: p99 ${f1(all.p99)} ms)`,
    `    move answered: p50 ${f1(http.p50)} ms, p99 ${f1(http.p99)} ms; server busy ${((cpuMs / durationMs) * 100).toFixed(0)}% of a core (bots included)`,
    `    the ${parts.length} client threads' own event loops ran late by up to ${f1(m.loopDelayP99)} ms (p99 of the worst thread)`,
    m.moves ? `    target p99 under 8 ms: ${figures.targetMet ? 'met' : 'MISSED'}` : '    target p99 under 8 ms: not measured, the server accepted no move',
    ...(top.length ? [`    refusals: ${top.map(([w, n]) => `${n}× ${w}`).join('; ')}`] : []),
  ];
  return { figures, lines };
}

async function runGames(ours, users, o) {
  const pairs = [];
  for (let i = 0; i + 1 < users.length; i += 2) pairs.push([users[i], users[i + 1]]);
  let games;
  try {
    games = await inParallel(pairs, 8, (pair) => seatGame(ours.base, pair));
  } catch (e) {
    return { lines: [`Games: not measured: ${e.message}`], figures: { error: e.message } };
  }
  const workers = Math.max(1, Math.min(o.gameWorkers ?? o.workers, games.length));
  const pool = new WorkerPool(path.join(__dirname, 'game-worker.js'), workers, (i) => ({
    base: ours.base, games: games.filter((_, k) => k % workers === i),
  }));
  try {
    await pool.all({ cmd: 'connect' });
    const durationMs = (o.gamePhase ?? 20) * 1000;
    const quick = await timedPlay(pool, ours, durationMs, [5, 25]);
    const paced = await timedPlay(pool, ours, durationMs, [300, 3000]);
    const figures = { games: games.length, seconds: durationMs / 1000, quick: quick.figures, paced: paced.figures };
    const talk = await pool.all({ cmd: 'chat', durationMs: Math.max(2000, durationMs / 2), periodMs: 250 });
    const chatOther = summary(talk.flatMap((t) => t.other));
    figures.chat = { messages: chatOther.count, p50: chatOther.p50, p99: chatOther.p99, max: chatOther.max, lost: talk.reduce((n, t) => n + t.lost, 0), refused: talk.reduce((n, t) => n + t.refused, 0) };
    const lines = [
      `Games: ${games.length} concurrent games on vorta-server (2 scripted people + 2 bots each), ${figures.seconds} s per pace:`,
      ...quick.lines('quick (a person moves 5-25 ms after its turn comes)'),
      ...paced.lines('paced (a person thinks 0.3-3 s)'),
      `  the game room alone, "game:chat" (one message per game every ~250 ms, no engine, no store): ${figures.chat.messages} relayed,`,
      `    at the other person p50 ${f1(chatOther.p50)} ms, p99 ${f1(chatOther.p99)} ms, max ${f1(chatOther.max)} ms, ${figures.chat.lost} lost, ${figures.chat.refused} refused`,
    ];
    return { lines, figures };
  } finally {
    await pool.close();
  }
}

module.exports = { runGames };
