'use strict';
// The honest client, on a thread of its own so that the attack's work in the main thread does
// not show up in its figures: it asks GET /health every 100 ms on one kept-alive connection and
// keeps a signed-in channel socket in the lobby that pings every 100 ms ("2" + a number, which
// the server echoes as "3" + the number). Meanwhile it samples the server's resident memory.
const { parentPort } = require('node:worker_threads');
const { KeepAliveConnection } = require('../shared/raw-http');
const { request, nowMs, sleep, summary } = require('../shared/common');
const { rssKib } = require('../shared/servers');
const { openMember } = require('./raw-ws');

const PERIOD_MS = 100;
const HEALTH_TIMEOUT_MS = 5000;
const PING_LOST_MS = 2000;

let run = null;

function withTimeout(promise, ms, onTimeout) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => {
      timer = setTimeout(() => { onTimeout(); reject(new Error('timeout')); }, ms);
    }),
  ]);
}

async function healthLoop(r) {
  const url = new URL(r.base);
  const req = Buffer.from(`GET /health HTTP/1.1\r\nHost: ${url.host}\r\nConnection: keep-alive\r\n\r\n`, 'latin1');
  const conn = new KeepAliveConnection(url.hostname, Number(url.port), req);
  while (!r.stopped) {
    const began = nowMs();
    try {
      const res = await withTimeout(conn.once(), HEALTH_TIMEOUT_MS, () => conn.close());
      if (res.status === 200) r.health.push(res.ms);
      else r.healthFailures.push(`status ${res.status}`);
    } catch (e) {
      r.healthFailures.push(e.message);
    }
    const wait = PERIOD_MS - (nowMs() - began);
    if (wait > 0) await sleep(wait);
  }
  conn.close();
}

async function pingLoop(r) {
  while (!r.stopped) {
    let ws;
    try {
      ws = await openMember(r.base, r.token, { lobby: true });
    } catch (e) {
      r.pingFailures.push(`open: ${e.message}`);
      await sleep(PERIOD_MS);
      continue;
    }
    const sent = new Map(); // number -> when
    ws.on('text', (t) => {
      if (t[0] !== '3' || t.length < 2) return;
      const at = sent.get(t.slice(1));
      if (at === undefined) return;
      r.ping.push(nowMs() - at);
      sent.delete(t.slice(1));
    });
    while (!r.stopped && !ws.ended) {
      const now = nowMs();
      for (const [n, at] of sent)
        if (now - at > PING_LOST_MS) {
          r.pingFailures.push('lost');
          sent.delete(n);
        }
      const n = String(r.seq++);
      sent.set(n, now);
      ws.send(`2${n}`);
      await sleep(PERIOD_MS);
    }
    if (!r.stopped) r.pingFailures.push(`closed${ws.closeCode ? ` (${ws.closeCode})` : ''}`);
    ws.close();
  }
}

function memoryLoop(r) {
  const sample = () => {
    try { r.rssMaxKib = Math.max(r.rssMaxKib, rssKib(r.pid)); } catch { /* the server has gone */ }
  };
  sample();
  r.memoryTimer = setInterval(sample, 20);
}

// Failures by kind, e.g. { timeout: 3, lost: 1 }.
function tally(list) {
  const out = {};
  for (const f of list) out[f] = (out[f] || 0) + 1;
  return out;
}

const commands = {
  start({ base, token, pid }) {
    run = { base, token, pid, stopped: false, health: [], healthFailures: [], ping: [], pingFailures: [], seq: 1, rssMaxKib: 0 };
    memoryLoop(run);
    run.loops = Promise.all([healthLoop(run), pingLoop(run)]);
    return true;
  },
  async stop() {
    const r = run;
    run = null;
    r.stopped = true;
    clearInterval(r.memoryTimer);
    await Promise.race([r.loops, sleep(HEALTH_TIMEOUT_MS + 1000)]);
    return {
      health: { ...summary(r.health), failures: r.healthFailures.length, failureKinds: tally(r.healthFailures) },
      ping: { ...summary(r.ping), failures: r.pingFailures.length, failureKinds: tally(r.pingFailures) },
      rssMaxKib: r.rssMaxKib,
    };
  },
  close() {
    return true;
  },
  // One login, timed from the request to its answer.
  async login({ base, name, password }) {
    const began = nowMs();
    const res = await request(base, 'POST', '/api/auth/login', { body: { emailOrUsername: name, password } });
    return { ms: nowMs() - began, status: res.status, error: res.body?.error };
  },
};

parentPort.on('message', async (msg) => {
  try {
    parentPort.postMessage({ id: msg.id, result: await commands[msg.cmd](msg) });
  } catch (e) {
    parentPort.postMessage({ id: msg.id, error: String(e && e.stack || e) });
  }
});
