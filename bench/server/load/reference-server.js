'use strict';
// The reference the load run compares vorta-server against: a minimal Node server on the
// real `socket.io` package with the same endpoints the load generator uses (sign-up, login,
// table create/join/ready, the open table list) and the same room fan-out of "table:state".
// It keeps everything in memory and answers the same document shapes; it is a yardstick,
// not a second server, so it stops at what the generator touches.
//
//   node reference-server.js [--port N]     prints "reference listening on 127.0.0.1:PORT"
const http = require('node:http');
const crypto = require('node:crypto');
const { Server } = require('socket.io');

const users = new Map(); // id -> user
const byName = new Map(); // lower-case username or e-mail -> id
const sessions = new Map(); // token -> user id
const tables = new Map(); // id -> table
let tableNumber = 1;

function objectId() {
  const t = Buffer.alloc(4);
  t.writeUInt32BE(Math.floor(Date.now() / 1000));
  return Buffer.concat([t, crypto.randomBytes(8)]).toString('hex');
}

function hashPassword(password, salt) {
  // Sign-up is outside every timed part of the load run, so a light setting is enough.
  return crypto.scryptSync(password, salt, 32, { N: 1024 }).toString('hex');
}

function userRecord(u) {
  return { id: u.id, username: u.username, email: u.email, isAdmin: false, chips: u.chips };
}

function userRef(id) {
  return { _id: id, username: users.get(id)?.username ?? '' };
}

function tableDoc(t) {
  return {
    _id: t.id,
    name: t.name,
    status: t.status,
    rules: t.rules,
    capacity: t.capacity,
    seats: t.seats.map((s) => ({ seatIndex: s.seatIndex, ready: s.ready, isAI: false, user: userRef(s.userId) })),
    creator: userRef(t.creatorId),
    currentGame: null,
    createdAt: t.createdAt,
  };
}

function isOpen(t) {
  return t.status === 'waiting' || t.status === 'ready' || t.status === 'playing';
}

function tableOf(userId) {
  for (const t of tables.values()) if (isOpen(t) && t.seats.some((s) => s.userId === userId)) return t;
  return null;
}

function updateStatus(t) {
  t.status = t.seats.length >= 2 && t.seats.every((s) => s.ready) ? 'ready' : 'waiting';
}

function signIn(user) {
  for (const [token, id] of sessions) if (id === user.id) sessions.delete(token);
  const token = crypto.randomBytes(32).toString('base64url');
  sessions.set(token, user.id);
  return { token, user: userRecord(user) };
}

const routes = {
  'POST /api/auth/signup': (_u, body) => {
    const { username, email, password } = body;
    if (typeof username !== 'string' || typeof email !== 'string' || typeof password !== 'string')
      return [400, { error: 'Eksik ya da hatalı alan' }];
    if (byName.has(username.toLowerCase()) || byName.has(email.toLowerCase()))
      return [409, { error: 'Bu kullanıcı adı alınmış' }];
    const salt = crypto.randomBytes(16).toString('hex');
    const user = { id: objectId(), username, email: email.toLowerCase(), salt, hash: hashPassword(password, salt), chips: 1000 };
    users.set(user.id, user);
    byName.set(username.toLowerCase(), user.id);
    byName.set(user.email, user.id);
    return [200, signIn(user)];
  },
  'POST /api/auth/login': (_u, body) => {
    const id = byName.get(String(body.emailOrUsername ?? '').toLowerCase());
    const user = id && users.get(id);
    if (!user || hashPassword(String(body.password ?? ''), user.salt) !== user.hash)
      return [401, { error: 'Kullanıcı adı ya da şifre yanlış' }];
    return [200, signIn(user)];
  },
  'GET /api/tables': () => [200, { tables: [...tables.values()].filter(isOpen).sort(newestFirst).map(tableDoc) }],
  'POST /api/tables': (user, body) => {
    if (tableOf(user.id)) return [409, { error: 'Zaten bir masada oturuyorsunuz' }];
    const rules = {
      setCount: body.setCount ?? 9, minBaraj: body.minBaraj ?? 71, minMoveTime: body.minMoveTime ?? 60,
      arttirmali: body.arttirmali ?? true, entryChips: body.entryChips ?? 0,
      minWinsRequired: body.minWinsRequired ?? 0, minGamesRequired: body.minGamesRequired ?? 0,
    };
    const t = {
      id: objectId(), name: `Masa ${tableNumber++}`, status: 'waiting', rules, capacity: body.capacity ?? 4,
      seats: [{ seatIndex: 0, userId: user.id, ready: false }], creatorId: user.id, createdAt: new Date().toISOString(),
    };
    tables.set(t.id, t);
    changed(t);
    return [200, { table: tableDoc(t) }];
  },
  'POST join': (user, _body, t) => {
    if (t.seats.some((s) => s.userId === user.id)) return [200, { ok: true, table: tableDoc(t) }];
    if (tableOf(user.id)) return [409, { error: 'Zaten bir masada oturuyorsunuz' }];
    if (t.seats.length >= t.capacity) return [409, { error: 'Masa dolu' }];
    let seat = 0;
    while (t.seats.some((s) => s.seatIndex === seat)) seat++;
    t.seats.push({ seatIndex: seat, userId: user.id, ready: false });
    t.seats.sort((a, b) => a.seatIndex - b.seatIndex);
    updateStatus(t);
    changed(t);
    return [200, { ok: true, table: tableDoc(t) }];
  },
  'POST ready': (user, body, t) => {
    const seat = t.seats.find((s) => s.userId === user.id);
    if (!seat) return [403, { error: 'Bu masada oturmuyorsunuz' }];
    seat.ready = body.ready ?? true;
    updateStatus(t);
    changed(t);
    return [200, { ok: true, table: tableDoc(t) }];
  },
};

function newestFirst(a, b) {
  return a.createdAt !== b.createdAt ? (a.createdAt < b.createdAt ? 1 : -1) : a.id < b.id ? 1 : -1;
}

function route(method, path, token, body) {
  if (path === '/health') return [200, { ok: true }];
  const direct = routes[`${method} ${path}`];
  if (direct && path.startsWith('/api/auth/')) return direct(null, body);
  const user = users.get(sessions.get(token));
  if (!user) return [401, { error: 'Giriş yapmalısınız' }];
  if (direct) return direct(user, body);
  const m = /^\/api\/tables\/([0-9a-f]{24})\/(join|ready)$/.exec(path);
  if (!m || method !== 'POST') return [404, { error: 'Bulunamadı' }];
  const t = tables.get(m[1]);
  if (!t) return [404, { error: 'Masa bulunamadı' }];
  return routes[`POST ${m[2]}`](user, body, t);
}

const server = http.createServer((req, res) => {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', () => {
    let body = {};
    try { body = chunks.length ? JSON.parse(Buffer.concat(chunks).toString('utf8')) : {}; } catch { body = null; }
    const auth = req.headers.authorization ?? '';
    const token = auth.toLowerCase().startsWith('bearer ') ? auth.slice(7).trim() : '';
    const [status, reply] = body === null || typeof body !== 'object'
      ? [400, { error: 'Geçersiz JSON' }]
      : route(req.method, req.url.split('?')[0], token, body);
    const out = JSON.stringify(reply);
    res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(out) });
    res.end(out);
  });
});

const io = new Server(server, { transports: ['websocket'], serveClient: false, pingInterval: 25000, pingTimeout: 20000 });

io.use((socket, next) => {
  const id = sessions.get(String(socket.handshake.query.token ?? ''));
  if (!id) return next(new Error('Oturum geçersiz'));
  socket.data.userId = id;
  next();
});

io.on('connection', (socket) => {
  socket.on('lobby:join', (_p, ack) => { socket.join('lobby'); if (typeof ack === 'function') ack({ ok: true }); });
  socket.on('table:join', (payload, ack) => {
    const t = tables.get(payload?.tableId);
    const reply = typeof ack === 'function' ? ack : () => {};
    if (!t) return reply({ error: 'Masa bulunamadı' });
    for (const room of socket.rooms) if (room.startsWith('table:')) socket.leave(room);
    socket.join(`table:${t.id}`);
    socket.emit('table:state', { table: tableDoc(t) });
    reply({ ok: true });
  });
});

function changed(t) {
  io.to(`table:${t.id}`).emit('table:state', { table: tableDoc(t) });
  io.to('lobby').emit('lobby:update', {});
}

const portArg = process.argv.indexOf('--port');
const port = portArg > 0 ? Number(process.argv[portArg + 1]) : 0;
server.keepAliveTimeout = 60000;
server.listen(port, '127.0.0.1', () => {
  console.log(`reference listening on 127.0.0.1:${server.address().port}`);
});
process.on('SIGTERM', () => process.exit(0));
