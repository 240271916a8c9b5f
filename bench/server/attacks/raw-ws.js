'use strict';
// A minimal WebSocket client on a plain socket, for what a well-behaved client library will
// not do: stop reading while frames keep coming, send frames without waiting for anything,
// count what arrives without reading it. Client frames are masked as RFC 6455 asks.
const net = require('node:net');
const crypto = require('node:crypto');
const { EventEmitter } = require('node:events');

// The realtime channel's path; without a token the socket is one that never signed in.
function channelPath(token) {
  return `/socket.io/?EIO=4&transport=websocket${token ? `&token=${encodeURIComponent(token)}` : ''}`;
}

// One masked client frame, built once so that a flood can send the same bytes again and again.
function clientFrame(text, opcode = 0x1) {
  const payload = Buffer.from(text);
  const len = payload.length;
  const head = len < 126 ? 2 : len < 65536 ? 4 : 10;
  const out = Buffer.allocUnsafe(head + 4 + len);
  out[0] = 0x80 | opcode;
  if (len < 126) {
    out[1] = 0x80 | len;
  } else if (len < 65536) {
    out[1] = 0x80 | 126;
    out.writeUInt16BE(len, 2);
  } else {
    out[1] = 0x80 | 127;
    out.writeBigUInt64BE(BigInt(len), 2);
  }
  const mask = crypto.randomBytes(4);
  mask.copy(out, head);
  for (let i = 0; i < len; i++) out[head + 4 + i] = payload[i] ^ mask[i & 3];
  return out;
}

// Text messages longer than this are only counted when the socket counts and does not read.
const PEEK_BYTES = 64;

class RawWs extends EventEmitter {
  // `countOnly`: large messages are counted and skipped unread (a crowd of lobby members).
  // `autoPong`: the server's Engine.IO ping ("2") is answered ("3"), as every client does.
  constructor(socket, { countOnly = false, autoPong = true } = {}) {
    super();
    this.socket = socket;
    this.countOnly = countOnly;
    this.autoPong = autoPong;
    this.bytesIn = 0;
    this.messagesIn = 0;
    this.bytesOut = 0;
    this.closeCode = null; // from the server's close frame
    this.ended = false;
    this.error = null;
    this.pending = null;
    this.skip = 0;
    this.localPort = socket.localPort;
    socket.on('data', (d) => this.onData(d));
    socket.on('error', (e) => { this.error = e; });
    socket.on('close', () => {
      this.ended = true;
      this.emit('ended');
    });
  }

  // Resolves once the server has answered the upgrade with 101; rejects otherwise.
  static open(base, path, options = {}) {
    const url = new URL(base);
    const timeoutMs = options.timeoutMs ?? 10000;
    return new Promise((resolve, reject) => {
      const socket = net.connect({ host: url.hostname, port: Number(url.port) });
      socket.setNoDelay(true);
      let head = Buffer.alloc(0);
      const timer = setTimeout(() => { socket.destroy(); reject(new Error('upgrade timed out')); }, timeoutMs);
      const fail = (e) => { clearTimeout(timer); socket.destroy(); reject(e); };
      const onData = (d) => {
        head = Buffer.concat([head, d]);
        const end = head.indexOf('\r\n\r\n');
        if (end < 0) return;
        clearTimeout(timer);
        socket.off('data', onData);
        socket.off('error', fail);
        const status = head.subarray(0, head.indexOf('\r\n')).toString('latin1');
        if (!/^HTTP\/1\.1 101 /.test(status)) return fail(new Error(`upgrade refused: ${status}`));
        const ws = new RawWs(socket, options);
        const rest = head.subarray(end + 4);
        resolve(ws);
        if (rest.length) ws.onData(rest);
      };
      socket.on('data', onData);
      socket.on('error', fail);
      socket.on('connect', () => {
        socket.write(`GET ${path} HTTP/1.1\r\nHost: ${url.host}\r\nUpgrade: websocket\r\n` +
          'Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n' +
          `Sec-WebSocket-Key: ${crypto.randomBytes(16).toString('base64')}\r\n\r\n`);
      });
    });
  }

  // Node's own buffer is full when this says false: wait for 'drain' before more.
  send(text) {
    return this.sendRaw(clientFrame(text));
  }

  sendRaw(frame) {
    if (this.ended) return false;
    this.bytesOut += frame.length;
    return this.socket.write(frame);
  }

  // Stops reading: what the server sends waits in the kernel, then in the server.
  pause() {
    this.socket.pause();
  }

  resume() {
    this.socket.resume();
  }

  close() {
    this.socket.destroy();
  }

  onData(chunk) {
    this.bytesIn += chunk.length;
    let buf = this.pending ? Buffer.concat([this.pending, chunk]) : chunk;
    this.pending = null;
    let at = 0;
    while (at < buf.length) {
      if (this.skip > 0) {
        const n = Math.min(this.skip, buf.length - at);
        this.skip -= n;
        at += n;
        continue;
      }
      if (buf.length - at < 2) break;
      const opcode = buf[at] & 0x0f;
      let len = buf[at + 1] & 0x7f;
      let head = 2;
      if (len === 126) {
        if (buf.length - at < 4) break;
        len = buf.readUInt16BE(at + 2);
        head = 4;
      } else if (len === 127) {
        if (buf.length - at < 10) break;
        len = Number(buf.readBigUInt64BE(at + 2));
        head = 10;
      }
      if (this.countOnly && opcode <= 0x2 && len > PEEK_BYTES) {
        this.messagesIn++;
        this.skip = len;
        at += head;
        continue;
      }
      if (buf.length - at < head + len) break;
      this.onFrame(opcode, buf.subarray(at + head, at + head + len));
      at += head + len;
    }
    if (at < buf.length) this.pending = Buffer.from(buf.subarray(at));
  }

  onFrame(opcode, payload) {
    if (opcode === 0x8) {
      this.closeCode = payload.length >= 2 ? payload.readUInt16BE(0) : 1005;
      this.closeReason = payload.subarray(2).toString();
      this.emit('close-frame', this.closeCode);
      return;
    }
    if (opcode === 0x9) {
      this.sendRaw(clientFrame(payload.toString('latin1'), 0xa));
      return;
    }
    if (opcode > 0x2) return;
    this.messagesIn++;
    const text = payload.toString();
    if (this.autoPong && text === '2') this.send('3');
    this.emit('text', text);
  }
}

// Resolves once Node's buffer of `socket` has drained, it has closed, or `ms` have passed.
function drained(socket, ms) {
  if (!socket.writableNeedDrain) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      socket.off('drain', done);
      socket.off('close', done);
      resolve();
    };
    const timer = setTimeout(done, ms);
    socket.on('drain', done);
    socket.on('close', done);
  });
}

// Waits for the first text that `test` accepts; rejects after `ms` or when the socket ends.
function waitForText(ws, test, ms = 5000) {
  return new Promise((resolve, reject) => {
    const done = (fn, v) => {
      clearTimeout(timer);
      ws.off('text', onText);
      ws.off('ended', onEnd);
      fn(v);
    };
    const onText = (t) => { if (test(t)) done(resolve, t); };
    const onEnd = () => done(reject, new Error('socket ended'));
    const timer = setTimeout(() => done(reject, new Error('no answer in time')), ms);
    ws.on('text', onText);
    ws.on('ended', onEnd);
  });
}

// A signed-in member of the namespace (and of the lobby, when asked): what every client does
// after it opens the channel.
async function openMember(base, token, { lobby = false, ...options } = {}) {
  const ws = await RawWs.open(base, channelPath(token), options);
  const joined = waitForText(ws, (t) => t.startsWith('40') || t.startsWith('44'));
  ws.send('40');
  const answer = await joined;
  if (!answer.startsWith('40{')) throw new Error(`namespace refused: ${answer}`);
  if (lobby) ws.send('42["lobby:join"]');
  return ws;
}

module.exports = { RawWs, channelPath, clientFrame, waitForText, openMember, drained };
