'use strict';
// Attacks on the HTTP side: password guessing, a flood of sign-ups, requests that trickle in
// or grow without end, idle connections, and the time a login takes for a name that exists.
const net = require('node:net');
const { execFileSync } = require('node:child_process');
const { KeepAliveConnection } = require('../shared/raw-http');
const { request, inParallel, nowMs, sleep, summary } = require('../shared/common');
const { untilIdle } = require('./context');
const { drained } = require('./raw-ws');
const { kb, secs, ms1 } = require('./units');

function connect(s) {
  const url = new URL(s.base);
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: url.hostname, port: Number(url.port) }, () => resolve(socket));
    socket.once('error', reject);
  });
}

// The status line and body of the first answer in `text`, once whole.
function parseAnswer(text) {
  const headEnd = text.indexOf('\r\n\r\n');
  if (headEnd < 0) return null;
  const head = text.slice(0, headEnd);
  const length = /\r\ncontent-length:\s*(\d+)/i.exec(head);
  const body = text.slice(headEnd + 4, headEnd + 4 + (length ? Number(length[1]) : 0));
  if (length && Buffer.byteLength(body) < Number(length[1])) return null;
  let error = '';
  try { error = JSON.parse(body).error || ''; } catch { /* not JSON */ }
  return { status: Number(head.slice(9, 12)), error };
}

const answerText = (a) => (a ? `${a.status}${a.error ? ` «${a.error}»` : ''}` : 'no answer');

// Sends `head`, then `piece(i)` every `everyMs` until the server answers or closes, `limitMs`
// passes or `maxBytes` are sent; what happened when.
async function trickle(s, { head, piece, everyMs, limitMs, maxBytes, tail = '' }) {
  const socket = await connect(s);
  const began = nowMs();
  let got = Buffer.alloc(0);
  let answer = null;
  let answeredMs = null;
  let closedMs = null;
  let sent = 0;
  socket.on('data', (d) => {
    got = Buffer.concat([got, d]);
    if (!answer && (answer = parseAnswer(got.toString()))) answeredMs = nowMs() - began;
  });
  socket.on('error', () => {});
  socket.on('close', () => { closedMs = nowMs() - began; });
  socket.write(head);
  sent += Buffer.byteLength(head);
  for (let i = 0; closedMs === null && !answer && nowMs() - began < limitMs; i++) {
    if (sent >= maxBytes) {
      if (tail) {
        socket.write(tail);
        sent += Buffer.byteLength(tail);
        tail = '';
      }
      await sleep(everyMs);
      continue;
    }
    const p = piece(i);
    sent += Buffer.byteLength(p);
    if (!socket.write(p)) await drained(socket, 1000);
    await sleep(everyMs);
  }
  while (closedMs === null && nowMs() - began < limitMs + 1000) await sleep(20);
  socket.destroy();
  const answered = answer ? `${answerText(answer)} after ${kb(sent)} KB sent (${secs(answeredMs)})` : `no answer after ${kb(sent)} KB`;
  const closed = closedMs === null ? 'still open' : `closed after ${secs(closedMs)}`;
  return `${answered}, ${closed}`;
}

const wrongPasswords = {
  name: 'wrong-passwords',
  item: 3,
  title: '2,000 wrong passwords on one account, four connections at a time',
  async run(ctx) {
    const s = await ctx.server();
    const target = ctx.pop.real[0];
    const url = new URL(s.base);
    const body = JSON.stringify({ emailOrUsername: target.name, password: 'yanlis-parola' });
    const req = Buffer.from(`POST /api/auth/login HTTP/1.1\r\nHost: ${url.host}\r\nContent-Type: application/json\r\n` +
      `Content-Length: ${Buffer.byteLength(body)}\r\nConnection: keep-alive\r\n\r\n${body}`);
    return ctx.measure(s, async () => {
      const tries = 2000;
      const statuses = []; // by try, in the order they were sent
      let next = 0;
      const began = nowMs();
      await Promise.all(Array.from({ length: 4 }, async () => {
        const c = new KeepAliveConnection(url.hostname, Number(url.port), req);
        while (next < tries) {
          const i = next++;
          try { statuses[i] = (await c.once()).status; } catch { statuses[i] = 0; }
        }
        c.close();
      }));
      const took = nowMs() - began;
      const counts = {};
      statuses.forEach((st) => { counts[st] = (counts[st] || 0) + 1; });
      const first429 = statuses.indexOf(429);
      const right = await request(s.base, 'POST', '/api/auth/login', { body: { emailOrUsername: target.name, password: ctx.pop.password } });
      return [
        `${Object.entries(counts).map(([st, n]) => `${n} × ${st}`).join(', ')} in ${secs(took)}; the first 429 came at try ${first429 + 1}`,
        `the right password right after: ${answerText({ status: right.status, error: right.body?.error })}`,
      ];
    });
  },
};

function signUpRequest(url, n) {
  const body = JSON.stringify({ username: `sel${n}`, email: `sel${n}@attacks.test`, password: 'parola123' });
  return `POST /api/auth/signup HTTP/1.1\r\nHost: ${url.host}\r\nContent-Type: application/json\r\n` +
    `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
}

function countRows(file, sql) {
  return Number(execFileSync('sqlite3', [file, sql]).toString().trim());
}

const signupFlood = {
  name: 'signup-flood',
  item: 4,
  title: '2,000 sign-ups at once, all but the last 100 with their connections closed straight after the request; honest logins meanwhile',
  async run(ctx) {
    ctx.note('--limit-signups-per-address 0: the flood as if from 2,000 addresses, so that the hash queue alone stands');
    const s = await ctx.server({ args: ['--limit-signups-per-address', '0'] });
    const url = new URL(s.base);
    return ctx.measure(s, async () => {
      const flood = 2000;
      const batch = 250;
      const keptFrom = flood - batch; // the last batch's first 100 wait for their answers
      const kept = [];
      const logins = [];
      const began = nowMs();
      for (let first = 0; first < flood; first += batch) {
        const sockets = await Promise.all(Array.from({ length: batch }, () => connect(s)));
        const gone = [];
        sockets.forEach((socket, k) => {
          socket.on('error', () => {});
          const text = signUpRequest(url, first + k);
          if (first === keptFrom && k < 100) {
            let got = '';
            kept.push(new Promise((resolve) => {
              socket.on('data', (d) => {
                got += d.toString();
                const a = parseAnswer(got);
                if (a) { socket.destroy(); resolve(a); }
              });
              socket.on('close', () => resolve(parseAnswer(got)));
            }));
            socket.write(text);
          } else {
            gone.push(new Promise((r) => socket.end(text, r))); // the request, then gone
          }
        });
        // The batch's connections are closed before the next comes: the honest login midway
        // finds only clients that have gone ahead of it; the one behind the 100 that wait
        // finds them in the queue.
        await Promise.all(gone);
        if (first === 3 * batch || first === keptFrom) logins.push(ctx.honestLogin(s, ctx.pop.real[1]));
      }
      const sentMs = nowMs() - began;
      const answers = await Promise.race([Promise.all(kept), sleep(30000).then(() => [])]);
      const [midway, behind] = await Promise.all(logins);
      const idleMs = await untilIdle(s.pid, 40000);
      const ok = answers.filter((a) => a && a.status === 200).length;
      const busy = answers.filter((a) => a && a.status === 503);
      const other = answers.length - ok - busy.length;
      const hashed = countRows(ctx.storeFile(s), "SELECT count(*) FROM users WHERE username LIKE 'sel%'");
      const login = (l) => `${answerText({ status: l.status, error: l.error })} in ${ms1(l.ms)} ms`;
      return [
        `${flood} sign-ups sent in ${secs(sentMs)}, ${flood - 100} of them closed straight after the request: ` +
          `${hashed - ok} of those were signed up all the same; the server was idle again ${secs(idleMs)} after the last answer`,
        `the last 100, kept waiting: ${ok} signed up, ${busy.length} refused 503${busy[0] ? ` «${busy[0].error}»` : ''}${other ? `, ${other} other` : ''}`,
        `an honest login midway through the closed ones: ${login(midway)}; sent with the 100 that wait: ${login(behind)}`,
      ];
    });
  },
};

const chunkHead = (url) => `POST /api/auth/login HTTP/1.1\r\nHost: ${url.host}\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n`;
const chunk = (bytes) => `${bytes.toString(16)}\r\n${'a'.repeat(bytes)}\r\n`;

const chunkedBody = {
  name: 'chunked-body',
  item: 5,
  title: 'a chunked body that never ends: 4 KB pieces 5 ms apart, and 16-byte pieces 100 ms apart',
  async run(ctx) {
    const s = await ctx.server();
    const url = new URL(s.base);
    return ctx.measure(s, () => Promise.all([
      trickle(s, { head: chunkHead(url), piece: () => chunk(4096), everyMs: 5, limitMs: 10000, maxBytes: 100 << 20 })
        .then((r) => `4 KB pieces 5 ms apart: ${r}`),
      trickle(s, { head: chunkHead(url), piece: () => chunk(16), everyMs: 100, limitMs: 20000, maxBytes: 100 << 20 })
        .then((r) => `16-byte pieces 100 ms apart: ${r}`),
    ]));
  },
};

const headerPieces = {
  name: 'header-pieces',
  item: 5,
  title: 'header lines that never end: 4 KB lines 5 ms apart, 1 MB of headers in 1 KB pieces, a short line every 500 ms',
  async run(ctx) {
    const s = await ctx.server();
    const url = new URL(s.base);
    const head = `POST /api/auth/login HTTP/1.1\r\nHost: ${url.host}\r\n`;
    const line = (i, bytes) => `X-Dolgu-${i}: ${'a'.repeat(bytes - 12 - String(i).length)}\r\n`; // `bytes` long
    const body = '{"emailOrUsername":"x","password":"yyyyyy"}';
    const tail = `Content-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n${body}`;
    return ctx.measure(s, () => Promise.all([
      trickle(s, { head, piece: (i) => line(i, 4096), everyMs: 5, limitMs: 10000, maxBytes: 100 << 20 })
        .then((r) => `4 KB lines 5 ms apart: ${r}`),
      trickle(s, { head, piece: (i) => line(i, 1024), everyMs: 1, limitMs: 10000, maxBytes: 1 << 20, tail })
        .then((r) => `1 MB of headers in 1 KB pieces, then a body: ${r}`),
      trickle(s, { head, piece: (i) => line(i, 24), everyMs: 500, limitMs: 20000, maxBytes: 100 << 20 })
        .then((r) => `a 24-byte line every 500 ms: ${r}`),
    ]));
  },
};

// A JSON body of exactly `size` bytes that the route reads: a ready flag and some padding.
function paddedBody(size) {
  const shell = '{"ready":true,"dolgu":""}';
  return `{"ready":true,"dolgu":"${'a'.repeat(size - shell.length)}"}`;
}

async function oneRead(s, text) {
  const socket = await connect(s);
  return new Promise((resolve) => {
    let got = '';
    const timer = setTimeout(() => { socket.destroy(); resolve(parseAnswer(got)); }, 5000);
    socket.on('data', (d) => {
      got += d.toString();
      const a = parseAnswer(got);
      if (a) { clearTimeout(timer); socket.destroy(); resolve(a); }
    });
    socket.on('error', () => {});
    socket.write(text);
  });
}

const wholeBody = {
  name: 'whole-body',
  item: 5,
  title: 'legitimate bodies of 16-64 KiB in one read (and one byte over), and 60 KiB chunked; a table that does not exist, so 404 means the body was read',
  async run(ctx) {
    const s = await ctx.server();
    const url = new URL(s.base);
    const path = '/api/tables/000000000000000000000000/ready';
    const head = (extra) => `POST ${path} HTTP/1.1\r\nHost: ${url.host}\r\nAuthorization: Bearer ${ctx.pop.crowd[0].token}\r\n` +
      `Content-Type: application/json\r\n${extra}\r\n`;
    return ctx.measure(s, async () => {
      const lines = [];
      for (const size of [16 << 10, 32 << 10, 48 << 10, 64 << 10, (64 << 10) + 1]) {
        const body = paddedBody(size);
        const a = await oneRead(s, head(`Content-Length: ${body.length}\r\n`) + body);
        lines.push(`${size} bytes in one write: ${answerText(a)}`);
      }
      const body = paddedBody(60 << 10);
      let chunked = '';
      for (let at = 0; at < body.length; at += 4096) {
        const part = body.slice(at, at + 4096);
        chunked += `${part.length.toString(16)}\r\n${part}\r\n`;
      }
      const a = await oneRead(s, `${head('Transfer-Encoding: chunked\r\n')}${chunked}0\r\n\r\n`);
      lines.push(`${60 << 10} bytes chunked in 4 KB pieces: ${answerText(a)}`);
      return lines;
    });
  },
};

// A fresh connection asks GET /health; true when answered 200 within `ms`.
async function newClientGetsIn(s, ms) {
  const connecting = connect(s);
  let socket;
  try {
    socket = await Promise.race([connecting, sleep(ms).then(() => null)]);
  } catch {
    return false;
  }
  if (!socket) {
    connecting.then((late) => late.destroy(), () => {});
    return false;
  }
  const a = await new Promise((resolve) => {
    let got = '';
    const timer = setTimeout(() => resolve(null), ms);
    socket.on('data', (d) => {
      got += d.toString();
      const parsed = parseAnswer(got);
      if (parsed) { clearTimeout(timer); resolve(parsed); }
    });
    socket.on('error', () => {});
    socket.on('close', () => { clearTimeout(timer); resolve(parseAnswer(got)); });
    socket.write(`GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`);
  });
  socket.destroy();
  return !!a && a.status === 200;
}

const idleConnections = {
  name: 'idle-connections',
  item: 6,
  title: '1,100 connections that send nothing, against a server limited to 1,024 open files; does a new client still get in?',
  async run(ctx) {
    ctx.note('started under a limit of 1,024 open files (prlimit --nofile=1024), the usual default, instead of this machine\'s');
    const s = await ctx.server({ nofile: 1024 });
    return ctx.measure(s, async () => {
      const count = 1100;
      const began = nowMs();
      const closedAt = [];
      const idle = await inParallel(Array.from({ length: count }), 100, async () => {
        const socket = await connect(s);
        socket.on('error', () => {});
        socket.on('close', () => closedAt.push(nowMs() - began));
        return socket;
      });
      const openedMs = nowMs() - began;
      const tries = [];
      let lastMs = 40000;
      while (nowMs() - began < lastMs) {
        const at = nowMs() - began;
        tries.push({ at, ok: await newClientGetsIn(s, 1000) });
        if (closedAt.length === count && lastMs === 40000) lastMs = Math.max(at + 3000, 20000);
        await sleep(Math.max(0, 500 - (nowMs() - began - at)));
      }
      idle.forEach((socket) => socket.destroy());
      const failed = tries.filter((t) => !t.ok);
      const sorted = closedAt.slice().sort((a, b) => a - b);
      const lastOk = tries.filter((t) => t.ok).pop();
      return [
        `${count} idle connections opened in ${secs(openedMs)}: ${sorted.length} closed by the server` +
          (sorted.length ? ` (first after ${secs(sorted[0])}, median ${secs(sorted[sorted.length >> 1])}, last ${secs(sorted[sorted.length - 1])})` : '') +
          `${sorted.length < count ? `, ${count - sorted.length} still open after ${secs(nowMs() - began)}` : ''}`,
        `a new client every 500 ms: ${tries.length - failed.length} of ${tries.length} got in` +
          (failed.length ? `; locked out from ${secs(failed[0].at)} to ${secs(failed[failed.length - 1].at)}` : '') +
          `${lastOk ? `; the last one at ${secs(lastOk.at)} got in` : '; none got in'}`,
      ];
    });
  },
};

const loginTiming = {
  name: 'login-timing',
  item: 10,
  title: 'the time of a login for an unknown name against a known name with a wrong password',
  async run(ctx) {
    const s = await ctx.server();
    const known = ctx.pop.real.slice(2, 22);
    return ctx.measure(s, async () => {
      const times = { unknown: [], known: [] };
      const answers = { unknown: new Set(), known: new Set() };
      const tryOne = async (kind, name) => {
        const began = nowMs();
        const r = await request(s.base, 'POST', '/api/auth/login', { body: { emailOrUsername: name, password: 'yanlis-parola' } });
        times[kind].push(nowMs() - began);
        answers[kind].add(answerText({ status: r.status, error: r.body?.error }));
      };
      for (let i = 0; i < known.length; i++) {
        await tryOne('unknown', `kimse${i}x${process.pid}`);
        await tryOne('known', known[i].name);
      }
      const u = summary(times.unknown);
      const k = summary(times.known);
      const same = [...answers.unknown].join() === [...answers.known].join();
      return [
        `unknown name: p50 ${ms1(u.p50)} ms, max ${ms1(u.max)} ms; known name, wrong password: p50 ${ms1(k.p50)} ms, max ${ms1(k.max)} ms (${known.length} each)`,
        `answers: ${same ? `the same, ${[...answers.known].join(' / ')}` : `unknown ${[...answers.unknown].join(' / ')}, known ${[...answers.known].join(' / ')}`}`,
      ];
    });
  },
};

module.exports = [wrongPasswords, signupFlood, chunkedBody, headerPieces, wholeBody, idleConnections, loginTiming];
