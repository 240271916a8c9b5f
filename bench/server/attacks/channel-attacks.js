'use strict';
// Attacks on the realtime channel: readers that never read, sockets that never join, the
// lobby's lists asked for again and again or pushed by one account going on and off line,
// and a chat burst.
const { once } = require('node:events');
const { request, inParallel, nowMs, sleep } = require('../shared/common');
const { RawWs, channelPath, clientFrame, waitForText, openMember, drained } = require('./raw-ws');
const { serverSide, serverHolds } = require('./tcp-table');
const { kb, mb, secs } = require('./units');

// Lobby members that read what they get, counted and not parsed.
function openCrowd(s, users, { lobby = true } = {}) {
  return inParallel(users, 50, (u) => openMember(s.base, u.token, { lobby, countOnly: true }));
}

function closeAll(list) {
  for (const ws of list) ws.close();
}

const bytesIn = (list) => list.reduce((n, ws) => n + ws.bytesIn, 0);
const messagesIn = (list) => list.reduce((n, ws) => n + ws.messagesIn, 0);

// Watches the server's side of `sockets` until stopped: when each was cut, and what the
// server's kernel held for it just before. Each look lists every socket of the machine and
// takes the kernel a while with thousands of them, so the crowd's are looked at seldom.
function watchCuts(s, sockets, everyMs = 100) {
  const began = nowMs();
  const state = sockets.map(() => ({ cutMs: null, lastTx: 0, seen: false }));
  const timer = setInterval(() => {
    const table = serverSide(s.port);
    sockets.forEach((ws, i) => {
      const st = state[i];
      if (st.cutMs !== null) return;
      const e = table.get(ws.localPort);
      if (serverHolds(e)) {
        st.lastTx = e.txBytes;
        st.seen = true;
      } else {
        st.cutMs = nowMs() - began;
      }
    });
  }, everyMs);
  return { state, stop: () => clearInterval(timer), cut: () => state.filter((x) => x.cutMs !== null) };
}

// A socket that never reads while it sends 60 KB Engine.IO pings as fast as the server takes them.
async function pingFlood(s, token, limitMs, lookEveryMs) {
  const ws = await RawWs.open(s.base, channelPath(token));
  if (token) ws.send('40');
  ws.pause();
  let echoes = 0;
  let echoBytes = 0;
  ws.on('text', (t) => {
    if (t[0] !== '3') return;
    echoes++;
    echoBytes += t.length;
  });
  const frame = clientFrame(`2${'x'.repeat(60 * 1024)}`);
  const watch = watchCuts(s, [ws], lookEveryMs);
  const began = nowMs();
  let written = 0;
  while (!ws.ended && !ws.error && watch.state[0].cutMs === null && nowMs() - began < limitMs) {
    written += frame.length;
    if (!ws.sendRaw(frame)) await drained(ws.socket, 50);
  }
  await sleep(200);
  watch.stop();
  const { cutMs, lastTx, seen } = watch.state[0];
  ws.resume(); // what the server sent before the cut, if the kernel still has it
  await Promise.race([once(ws, 'ended'), sleep(1000)]);
  ws.close();
  // Once the server has cut it, what the attacker had not read is gone with the reset.
  const end = cutMs === null ? `still open after ${secs(limitMs)}` : `cut by the server after ${secs(cutMs)}`;
  const held = seen ? `the server's kernel held ${kb(lastTx)} KB of answers for it at the last look before the cut`
    : 'the cut came before a look at the server\'s side';
  return `${end}; the attacker wrote ${mb(written)} MB; ${held}` +
    `${echoes ? `, ${echoes} echoes (${kb(echoBytes)} KB) were still readable after it` : ''}`;
}

const unreadEcho = {
  name: 'unread-echo',
  item: 1,
  title: 'a socket that never reads, with no token, sends "2" + 60 KB pings',
  async run(ctx) {
    const s = await ctx.server();
    return ctx.measure(s, () => pingFlood(s, null, 12000, 500));
  },
};

const unreadEchoSignedIn = {
  name: 'unread-echo-signed-in',
  item: 1,
  title: 'the same from a signed-in member, whose pings are echoed',
  async run(ctx) {
    const s = await ctx.server();
    return ctx.measure(s, () => pingFlood(s, ctx.pop.spare[0].token, 12000, 5));
  },
};

// Sockets that open the channel and never join the namespace ("40").
const noJoin = {
  name: 'no-join',
  item: 1,
  title: 'sockets that never send "40": silent with a token, silent without, and one asking for the lobby and pings',
  async run(ctx) {
    const s = await ctx.server();
    return ctx.measure(s, async () => {
      const token = ctx.pop.spare[0].token;
      const kinds = [
        { label: 'with a token, silent', token },
        { label: 'without a token, silent', token: null },
        { label: 'with a token, sending "2probe" and "lobby:join" every 500 ms', token, chatty: true },
      ];
      return Promise.all(kinds.map(async (k) => {
        const ws = await RawWs.open(s.base, channelPath(k.token));
        const began = nowMs();
        let answered = 0;
        let closeFrameMs = null;
        ws.on('text', (t) => { if (t[0] !== '0') answered++; }); // beyond the handshake
        ws.once('close-frame', () => { closeFrameMs = nowMs() - began; });
        const chat = k.chatty ? setInterval(() => { ws.send('2probe'); ws.send('42["lobby:join"]'); }, 500) : null;
        await Promise.race([once(ws, 'ended'), sleep(12000)]);
        clearInterval(chat);
        const took = nowMs() - began;
        ws.close();
        const frame = closeFrameMs === null ? 'no close frame' : `close frame ${ws.closeCode} after ${secs(closeFrameMs)}`;
        const end = ws.ended ? `${frame}, connection ended after ${secs(took)}` : `${frame}, still open after 12 s`;
        return `${k.label}: ${end}; ${answered} frames answered beyond the handshake`;
      }));
    });
  },
};

// Lobby members that never read (but answer pings, blindly) while presence keeps changing:
// ten accounts go on and off line every 120 ms, each at its own moment, so that the list is a
// new one at every push.
const unreadLobby = {
  name: 'unread-lobby',
  item: 1,
  title: '50 signed-in lobby sockets that never read while presence changes (ten accounts going on and off line every 120 ms, the rest of the crowd reading)',
  async run(ctx) {
    const s = await ctx.server();
    const { crowd } = ctx.pop;
    const readers = await openCrowd(s, crowd.slice(60));
    const deaf = await inParallel(crowd.slice(0, 50), 10, async (u) => {
      const ws = await openMember(s.base, u.token, { lobby: true, countOnly: true });
      ws.pause();
      return ws;
    });
    const togglers = await openCrowd(s, crowd.slice(50, 60), { lobby: false });
    const durationMs = 40000;
    const figures = await ctx.measure(s, async () => {
      const pong = setInterval(() => deaf.forEach((ws) => ws.send('3')), 10000);
      const timers = togglers.map((ws, i) => {
        let online = true;
        const flip = () => { ws.send(online ? '41' : '40'); online = !online; };
        return setTimeout(() => { flip(); timers[i] = setInterval(flip, 120); }, i * 12);
      });
      const watch = watchCuts(s, deaf, 2000);
      const in0 = bytesIn(readers);
      const m0 = messagesIn(readers);
      const began = nowMs();
      await sleep(durationMs);
      const seconds = (nowMs() - began) / 1000;
      timers.forEach((t) => { clearTimeout(t); clearInterval(t); });
      clearInterval(pong);
      watch.stop();
      const perReader = (bytesIn(readers) - in0) / readers.length / seconds;
      const pushes = (messagesIn(readers) - m0) / readers.length / seconds;
      const serverKernel = watch.state.map((x) => x.lastTx).sort((a, b) => a - b);
      deaf.forEach((ws) => ws.resume());
      await sleep(1500);
      const cut = watch.cut().map((x) => x.cutMs).sort((a, b) => a - b);
      const clientKernel = deaf.map((ws) => ws.bytesIn).sort((a, b) => a - b);
      const median = (list) => list[list.length >> 1];
      return [
        `${deaf.length} lobby sockets that never read: ${cut.length} cut by the server` +
          (cut.length ? ` (first after ${secs(cut[0])}, last after ${secs(cut[cut.length - 1])})` : '') +
          `, ${deaf.length - cut.length} still open after ${secs(durationMs)}`,
        `each of the ${readers.length} reading members got ${kb(perReader)} KB/s in ${pushes.toFixed(2)} messages/s; for a socket that never ` +
          `read, ${kb(median(clientKernel))} KB waited in its own kernel and ${kb(median(serverKernel))} KB in the server's (medians, ` +
          `${cut.length ? 'the server\'s at the last look before the cut, every 2 s' : 'at the end'})`,
      ];
    });
    closeAll([...readers, ...deaf, ...togglers]);
    return figures;
  },
};

// One member asking for the lobby again and again, as fast as the server takes it.
function lobbyRepeat({ name, title, frames }) {
  return {
    name,
    item: 2,
    title,
    async run(ctx) {
      const s = await ctx.server();
      const readers = await openCrowd(s, ctx.pop.crowd.slice(0, 300));
      await sleep(1500); // the crowd's own presence pushes are over
      const attacker = await openMember(s.base, ctx.pop.spare[0].token, { lobby: true, countOnly: true });
      await sleep(1200);
      const durationMs = 10000;
      const figures = await ctx.measure(s, async () => {
        const batch = Buffer.concat(Array.from({ length: 500 }, (_, i) => clientFrame(frames[i % frames.length])));
        const in0 = attacker.bytesIn;
        const m0 = attacker.messagesIn;
        const r0 = bytesIn(readers);
        const began = nowMs();
        let sent = 0;
        while (!attacker.ended && nowMs() - began < durationMs) {
          sent += 500;
          if (!attacker.sendRaw(batch)) await drained(attacker.socket, 50);
          else await sleep(0);
        }
        const tookMs = nowMs() - began;
        await sleep(500);
        const seconds = (nowMs() - began) / 1000;
        return [
          `${sent} frames (${frames.join(' / ')}) in ${secs(tookMs)}: ${kb(attacker.bytesIn - in0)} KB came back to the attacker in ` +
            `${attacker.messagesIn - m0} messages${attacker.ended ? `; its socket was closed${attacker.closeCode ? ` (${attacker.closeCode})` : ''}` : ''}`,
          `each of the ${readers.length} members in the lobby got ${kb((bytesIn(readers) - r0) / readers.length / seconds)} KB/s meanwhile`,
        ];
      });
      closeAll([...readers, attacker]);
      return figures;
    },
  };
}

const lobbyJoinRepeat = lobbyRepeat({
  name: 'lobby-join-repeat',
  title: '"lobby:join" repeated by one socket with 300 users online in the lobby',
  frames: ['42["lobby:join"]'],
});

const lobbyLeaveJoin = lobbyRepeat({
  name: 'lobby-leave-join',
  title: 'the same, alternating "lobby:leave" and "lobby:join" (a member that left is sent the list again)',
  frames: ['42["lobby:leave"]', '42["lobby:join"]'],
});

const presenceToggle = {
  name: 'presence-toggle',
  item: 2,
  title: 'one account going on and off line every 120 ms ("40"/"41") with the crowd in the lobby',
  async run(ctx) {
    const s = await ctx.server();
    const readers = await openCrowd(s, ctx.pop.crowd);
    const toggler = await openMember(s.base, ctx.pop.spare[0].token, { countOnly: true });
    await sleep(1500);
    const durationMs = 20000;
    const figures = await ctx.measure(s, async () => {
      const r0 = bytesIn(readers);
      const m0 = messagesIn(readers);
      let online = true;
      let toggles = 0;
      const toggle = setInterval(() => { toggler.send(online ? '41' : '40'); online = !online; toggles++; }, 120);
      const began = nowMs();
      await sleep(durationMs);
      clearInterval(toggle);
      const seconds = (nowMs() - began) / 1000;
      const bytes = (bytesIn(readers) - r0) / readers.length;
      const messages = (messagesIn(readers) - m0) / readers.length;
      return `${toggles} toggles in ${secs(durationMs)}: each of the ${readers.length} members got ${kb(bytes / seconds)} KB/s in ` +
        `${(messages / seconds).toFixed(2)} messages/s (${kb(messages ? bytes / messages : 0)} KB a message)`;
    });
    closeAll([...readers, toggler]);
    return figures;
  },
};

const chatBurst = {
  name: 'chat-burst',
  item: 3,
  title: 'a burst of 2,000 chat lines to the other player of a game',
  async run(ctx) {
    const s = await ctx.server();
    const [a, b] = ctx.pop.spare;
    const made = await request(s.base, 'POST', '/api/tables', { token: a.token, body: { capacity: 2 } });
    const tableId = made.body?.table?._id;
    const joined = await request(s.base, 'POST', `/api/tables/${tableId}/join`, { token: b.token });
    const gameId = joined.body?.table?.currentGame;
    if (!gameId) throw new Error(`no game for the chat: ${made.status} ${joined.status} ${JSON.stringify(joined.body)}`);
    const [talker, listener] = await Promise.all([a, b].map((u) => openMember(s.base, u.token)));
    for (const ws of [talker, listener]) {
      const ack = waitForText(ws, (t) => t.startsWith('431'));
      ws.send(`421["game:join",${JSON.stringify({ gameId })}]`);
      await ack;
    }
    const lines = 2000;
    const figures = await ctx.measure(s, async () => {
      let reached = 0;
      const answers = new Map(); // refusal text (empty: ok) -> count
      let acks = 0;
      listener.on('text', (t) => { if (t.startsWith('42["game:chat"')) reached++; });
      talker.on('text', (t) => {
        const m = /^43(\d+)\[(.*)\]$/s.exec(t);
        if (!m || Number(m[1]) < 100) return;
        acks++;
        const reply = JSON.parse(m[2]);
        const key = reply.error || '';
        answers.set(key, (answers.get(key) || 0) + 1);
      });
      const burst = Buffer.concat(Array.from({ length: lines }, (_, i) =>
        clientFrame(`42${100 + i}["game:chat",${JSON.stringify({ gameId, text: `satır ${i}` })}]`)));
      const began = nowMs();
      talker.sendRaw(burst);
      while (acks < lines && nowMs() - began < 10000) await sleep(20);
      const answeredMs = nowMs() - began;
      await sleep(1000);
      const refusals = [...answers].filter(([k]) => k).map(([k, n]) => `${n} refused «${k}»`);
      return `${reached} of ${lines} lines reached the other player; ${answers.get('') || 0} answered ok, ${refusals.join(', ') || 'none refused'}` +
        `${acks < lines ? `, ${lines - acks} unanswered` : ''}; all answered within ${answeredMs.toFixed(0)} ms`;
    });
    closeAll([talker, listener]);
    return figures;
  },
};

module.exports = [unreadEcho, unreadEchoSignedIn, noJoin, unreadLobby, lobbyJoinRepeat, lobbyLeaveJoin, presenceToggle, chatBurst];
