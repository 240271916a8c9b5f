'use strict';
// The reference the load run compares vorta-server against: a minimal Node server on the
// real `socket.io` package with the same endpoints the load generator uses (sign-up, login,
// table create/join/ready/bots, the open table list, a game's draw and throw, /health) and the
// same room fan-out of "table:state" and "game:state", with bots in a game's free seats and
// a bounded presence list for the lobby. It keeps everything in memory and answers the same
// document shapes; it is a yardstick, not a second server, so it stops at what the generator
// touches: its game is a deck, hands and a discard pile, without the rules.
//
//   node reference-server.js [--port N]     prints "reference listening on 127.0.0.1:PORT"
const http = require('node:http');
const crypto = require('node:crypto');
const { Server } = require('socket.io');

const users = new Map(); // id -> user
const byName = new Map(); // lower-case username or e-mail -> id
const sessions = new Map(); // token -> user id
const tables = new Map(); // id -> table
const games = new Map(); // id -> game
const online = new Map(); // user id -> open sockets
let tableNumber = 1;
const SEATS = 4;
const BOT_PAUSE_MS = 900; // as vorta-server's bots
const PRESENCE_LIMIT = 100; // the lobby hears the first of the online list and the count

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
    seats: t.seats.map((s) => ({ seatIndex: s.seatIndex, ready: s.ready, isAI: !!s.bot, user: s.bot ? null : userRef(s.userId) })),
    creator: userRef(t.creatorId),
    currentGame: t.gameId ?? null,
    createdAt: t.createdAt,
  };
}

function isOpen(t) {
  return t.status === 'waiting' || t.status === 'ready' || t.status === 'playing';
}

const tableOfUser = new Map(); // user id -> the open table the user sits at

function tableOf(userId) {
  const t = tables.get(tableOfUser.get(userId));
  return t && isOpen(t) ? t : null;
}

function updateStatus(t) {
  t.status = t.seats.length >= 2 && t.seats.every((s) => s.ready) ? 'ready' : 'waiting';
}

const tokenOf = new Map(); // user id -> the one sign-in it holds

function signIn(user) {
  sessions.delete(tokenOf.get(user.id));
  const token = crypto.randomBytes(32).toString('base64url');
  sessions.set(token, user.id);
  tokenOf.set(user.id, token);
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
    tableOfUser.set(user.id, t.id);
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
    tableOfUser.set(user.id, t.id);
    updateStatus(t);
    if (t.seats.length >= t.capacity) startGame(t);
    changed(t);
    return [200, { ok: true, table: tableDoc(t) }];
  },
  'POST ai': (user, _body, t) => {
    if (t.creatorId !== user.id) return [403, { error: 'Yalnızca masayı kuran' }];
    if (t.status === 'playing') return [409, { error: 'Oyun başladı' }];
    if (t.seats.length >= t.capacity) return [409, { error: 'Masa dolu' }];
    let seat = 0;
    while (t.seats.some((s) => s.seatIndex === seat)) seat++;
    t.seats.push({ seatIndex: seat, bot: true, ready: true });
    t.seats.sort((a, b) => a.seatIndex - b.seatIndex);
    if (t.seats.length >= t.capacity) startGame(t);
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
  if (path === '/health') return [200, { ok: true, connections: io.engine.clientsCount }];
  const direct = routes[`${method} ${path}`];
  if (direct && path.startsWith('/api/auth/')) return direct(null, body);
  const user = users.get(sessions.get(token));
  if (!user) return [401, { error: 'Giriş yapmalısınız' }];
  if (direct) return direct(user, body);
  const g = /^\/api\/games\/([0-9a-f]{24})\/move$/.exec(path);
  if (g && method === 'POST') return move(user, games.get(g[1]), body);
  const m = /^\/api\/tables\/([0-9a-f]{24})\/(join|ready|ai)$/.exec(path);
  if (!m || method !== 'POST') return [404, { error: 'Bulunamadı' }];
  const t = tables.get(m[1]);
  if (!t) return [404, { error: 'Masa bulunamadı' }];
  return routes[`POST ${m[2]}`](user, body, t);
}


// ---- a game: a deck, four hands and a discard pile; people draw and throw, bots too ----

const SUITS = ['S', 'H', 'D', 'C'];
const RANKS = ['A', '2', '3', '4', '5', '6', '7', '8', '9', '10', 'J', 'Q', 'K'];

function shuffledDeck() {
  const deck = ['JOKER#1', 'JOKER#2'];
  for (const copy of [1, 2]) for (const s of SUITS) for (const r of RANKS) deck.push(`${s}-${r}#${copy}`);
  for (let i = deck.length - 1; i > 0; i--) {
    const j = Math.floor(Math.random() * (i + 1));
    [deck[i], deck[j]] = [deck[j], deck[i]];
  }
  return deck;
}

function startGame(t) {
  const deck = shuffledDeck();
  const g = {
    id: objectId(), tableId: t.id, status: 'playing', turn: 0, drawn: false, discard: [], deck,
    seats: Array.from({ length: SEATS }, (_, seat) => {
      const s = t.seats.find((x) => x.seatIndex === seat);
      return { seat, userId: s && !s.bot ? s.userId : null, hand: deck.splice(0, 14) };
    }),
    botTimer: null, createdAt: new Date().toISOString(),
  };
  games.set(g.id, g);
  t.gameId = g.id;
  t.status = 'playing';
  scheduleBot(g);
}

function gameDoc(g, readerId) {
  return {
    _id: g.id, table: g.tableId, status: g.status, createdAt: g.createdAt,
    players: g.seats.map((s) => ({ seat: s.seat, isAI: !s.userId, user: s.userId ? userRef(s.userId) : null })),
    engineState: {
      phase: 'playing', currentTurnSeat: g.turn, turnDrawn: g.drawn, deckCount: g.deck.length,
      discard: g.discard.slice(-8),
      players: g.seats.map((s) => (s.userId === readerId
        ? { seat: s.seat, hand: s.hand, handCount: s.hand.length }
        : { seat: s.seat, handCount: s.hand.length })),
    },
  };
}

function pushGame(g) {
  const views = new Map(); // each reader's own view, written once per change
  for (const socket of io.sockets.adapter.rooms.get(`game:${g.id}`) ?? []) {
    const s = io.sockets.sockets.get(socket);
    if (!s) continue;
    const reader = s.data.userId;
    if (!views.has(reader)) views.set(reader, { game: gameDoc(g, reader) });
    s.emit('game:state', views.get(reader));
  }
}

function draw(g) {
  if (g.deck.length === 0) {
    g.deck = g.discard.splice(0, Math.max(0, g.discard.length - 1));
  }
  g.seats[g.turn].hand.push(g.deck.pop());
  g.drawn = true;
}

function throwCard(g, index) {
  const [card] = g.seats[g.turn].hand.splice(index, 1);
  g.discard.push(card);
  g.turn = (g.turn + 1) % SEATS;
  g.drawn = false;
}

function scheduleBot(g) {
  if (g.seats[g.turn].userId) return;
  g.botTimer = setTimeout(() => {
    draw(g);
    throwCard(g, Math.floor(Math.random() * g.seats[g.turn].hand.length));
    pushGame(g);
    scheduleBot(g);
  }, BOT_PAUSE_MS);
}

function move(user, g, body) {
  if (!g) return [404, { error: 'Oyun bulunamadı' }];
  const seat = g.seats[g.turn];
  if (seat.userId !== user.id) return [409, { error: 'Sıra sizde değil' }];
  if (body.action === 'DKAL') {
    if (g.drawn) return [409, { error: 'Zaten çektiniz' }];
    draw(g);
  } else if (body.action === 'KAGITAT') {
    const index = seat.hand.indexOf(body.payload?.cardId);
    if (!g.drawn || index < 0) return [409, { error: 'Bu kart atılamaz' }];
    throwCard(g, index);
    scheduleBot(g);
  } else {
    return [400, { error: 'Bilinmeyen hamle' }];
  }
  pushGame(g);
  return [200, { ok: true, game: gameDoc(g, user.id) }];
}

// ---- presence: the first of the online list by name, and the count, once a second at most ----

let presenceDirty = false;
function presenceOf(userId) {
  const t = tableOf(userId);
  if (!t) return { username: users.get(userId).username, at: 'lobby' };
  return { username: users.get(userId).username, at: t.status === 'playing' ? 'game' : 'table', tableName: t.name };
}
setInterval(() => {
  if (!presenceDirty) return;
  presenceDirty = false;
  const ids = [...online.keys()];
  ids.sort((a, b) => users.get(a).username.localeCompare(users.get(b).username));
  io.to('lobby').emit('presence:update', { users: ids.slice(0, PRESENCE_LIMIT).map(presenceOf), total: ids.length });
}, 1000).unref();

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
  const userId = socket.data.userId;
  online.set(userId, (online.get(userId) ?? 0) + 1);
  presenceDirty = true;
  socket.on('disconnect', () => {
    const n = (online.get(userId) ?? 1) - 1;
    if (n > 0) online.set(userId, n);
    else online.delete(userId);
    presenceDirty = true;
  });
  socket.on('lobby:join', (_p, ack) => { socket.join('lobby'); if (typeof ack === 'function') ack({ ok: true }); });
  socket.on('lobby:leave', (_p, ack) => { socket.leave('lobby'); if (typeof ack === 'function') ack({ ok: true }); });
  socket.on('game:join', (payload, ack) => {
    const g = games.get(payload?.gameId);
    const reply = typeof ack === 'function' ? ack : () => {};
    if (!g) return reply({ error: 'Oyun bulunamadı' });
    if (!g.seats.some((s) => s.userId === userId)) return reply({ error: 'Bu oyunda değilsiniz' });
    socket.join(`game:${g.id}`);
    socket.emit('game:state', { game: gameDoc(g, userId) });
    reply({ ok: true });
  });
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
  presenceDirty = true;
}

const portArg = process.argv.indexOf('--port');
const port = portArg > 0 ? Number(process.argv[portArg + 1]) : 0;
server.keepAliveTimeout = 60000;
server.listen(port, '127.0.0.1', () => {
  console.log(`reference listening on 127.0.0.1:${server.address().port}`);
});
process.on('SIGTERM', () => process.exit(0));
