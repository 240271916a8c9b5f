'use strict';
// One load worker thread: it owns whole tables (all four members of each table live here,
// so that "reached all four" is judged on one clock) on every server under test, and runs
// the phases the driver asks for. Several workers keep the client side from being the
// bottleneck.
const { parentPort, workerData } = require('node:worker_threads');
const { io } = require('socket.io-client');
const { request, nowMs, sleep, inParallel } = require('../shared/common');
const { hammer } = require('../shared/raw-http');

const PUSH_TIMEOUT_MS = 2000;

// servers: { name: { base, groups: [{ tableId, seated: [{token, seatIndex}], members: [token] }] } }
const servers = workerData.servers;
const sockets = []; // every socket this worker opened

function openSocket(base, token) {
  return new Promise((resolve, reject) => {
    const s = io(base, { transports: ['websocket'], query: { token }, forceNew: true, reconnection: false, timeout: 20000 });
    s.once('connect', () => resolve(s));
    s.once('connect_error', (e) => { s.close(); reject(e); });
    sockets.push(s);
  });
}

function emitWithAck(socket, event, payload) {
  return new Promise((resolve) => socket.emit(event, payload, resolve));
}

async function connectGroup(base, group) {
  group.sockets = [];
  group.pending = null;
  group.turn = 0;
  group.ready = group.seated.map(() => false);
  for (const token of group.members) {
    const s = await openSocket(base, token);
    const member = group.sockets.length;
    group.sockets.push(s);
    s.on('table:state', (m) => onTableState(group, member, m));
    const ack = await emitWithAck(s, 'table:join', { tableId: group.tableId });
    if (!ack || ack.error) throw new Error(`table:join refused: ${JSON.stringify(ack)}`);
  }
}

function onTableState(group, member, message) {
  const p = group.pending;
  if (!p || p.got.has(member)) return;
  const seat = message?.table?.seats?.find((s) => s.seatIndex === p.seatIndex);
  if (!seat || seat.ready !== p.want) return;
  p.got.add(member);
  if (p.got.size === group.sockets.length) {
    p.end = nowMs();
    p.resolve();
  }
}

// One ready toggle; resolves to { total, http } in ms, or { lost } / { refused }.
async function toggle(base, group) {
  const who = group.turn++ % group.seated.length;
  const want = !group.ready[who];
  let resolve;
  const done = new Promise((r) => { resolve = r; });
  const p = { seatIndex: group.seated[who].seatIndex, want, got: new Set(), resolve, end: 0 };
  group.pending = p;
  const start = nowMs();
  const reply = await request(base, 'POST', `/api/tables/${group.tableId}/ready`, {
    token: group.seated[who].token, body: { ready: want },
  });
  const httpMs = nowMs() - start;
  if (reply.status !== 200) {
    group.pending = null;
    return { refused: `${reply.status} ${JSON.stringify(reply.body)}` };
  }
  group.ready[who] = want;
  let timer;
  const timedOut = new Promise((r) => { timer = setTimeout(() => r('timeout'), PUSH_TIMEOUT_MS); });
  const how = await Promise.race([done, timedOut]);
  clearTimeout(timer);
  group.pending = null;
  if (how === 'timeout') return { lost: group.sockets.length - p.got.size };
  return { total: p.end - start, http: httpMs };
}

async function fanout({ server, durationMs, periodMs }) {
  const { base, groups } = servers[server];
  const out = { latencies: [], http: [], lost: 0, refused: [], changes: 0 };
  const deadline = nowMs() + durationMs;
  await Promise.all(groups.map(async (g) => {
    await sleep(Math.random() * periodMs); // spread the tables over the period
    while (nowMs() < deadline) {
      const began = nowMs();
      const r = await toggle(base, g);
      if (r.refused) out.refused.push(r.refused);
      else if (r.lost !== undefined) out.lost += r.lost;
      else {
        out.changes++;
        out.latencies.push(r.total);
        out.http.push(r.http);
      }
      const wait = periodMs * (0.5 + Math.random()) - (nowMs() - began);
      if (wait > 0) await sleep(wait);
    }
  }));
  return out;
}

// Every table of this worker changes at once; the driver starts all workers together, so
// that each wave is one burst of table changes across the whole server.
async function wave({ server }) {
  const { base, groups } = servers[server];
  const out = { latencies: [], http: [], lost: 0, refused: [], changes: 0 };
  const results = await Promise.all(groups.map((g) => toggle(base, g)));
  for (const r of results) {
    if (r.refused) out.refused.push(r.refused);
    else if (r.lost !== undefined) out.lost += r.lost;
    else {
      out.changes++;
      out.latencies.push(r.total);
      out.http.push(r.http);
    }
  }
  return out;
}

async function requests({ server, durationMs, connections, token }) {
  const url = new URL(servers[server].base);
  return hammer({ host: url.hostname, port: Number(url.port), path: '/api/tables', token, connections, durationMs });
}

async function connectAll() {
  for (const { base, groups } of Object.values(servers))
    await inParallel(groups, 8, (g) => connectGroup(base, g));
  return { sockets: sockets.length };
}

const commands = { connect: connectAll, fanout, wave, requests };

parentPort.on('message', async (msg) => {
  if (msg.cmd === 'close') {
    sockets.forEach((s) => s.close());
    parentPort.postMessage({ id: msg.id, result: true });
    return;
  }
  try {
    const result = await commands[msg.cmd](msg);
    parentPort.postMessage({ id: msg.id, result });
  } catch (e) {
    parentPort.postMessage({ id: msg.id, error: String(e && e.stack || e) });
  }
});
