'use strict';
// A minimal HTTP/1.1 keep-alive client: one request in flight per connection, bodies counted
// but not parsed, so that the client side stays cheap next to the server it measures. Node's
// own http client costs more per request than a fast server. The load run's request phase
// and the attack run's /health probe use it.
const net = require('node:net');
const { nowMs } = require('./common');

class KeepAliveConnection {
  constructor(host, port, requestBytes) {
    this.host = host;
    this.port = port;
    this.requestBytes = requestBytes;
    this.socket = null;
    this.buffer = Buffer.alloc(0);
    this.waiting = null; // { resolve, reject, start }
    this.reconnects = 0;
  }

  connect() {
    return new Promise((resolve, reject) => {
      const s = net.connect({ host: this.host, port: this.port }, () => resolve());
      s.setNoDelay(true);
      s.on('data', (d) => this.onData(d));
      s.on('error', (e) => { this.fail(e); reject(e); });
      s.on('close', () => { this.socket = null; this.fail(new Error('connection closed')); });
      this.socket = s;
      this.buffer = Buffer.alloc(0);
    });
  }

  fail(error) {
    const w = this.waiting;
    this.waiting = null;
    if (w) w.reject(error);
  }

  // Resolves to { ms, status, bytes } for one request.
  async once() {
    if (!this.socket) {
      this.reconnects++;
      await this.connect();
    }
    return new Promise((resolve, reject) => {
      this.waiting = { resolve, reject, start: nowMs() };
      this.socket.write(this.requestBytes);
    });
  }

  onData(chunk) {
    this.buffer = this.buffer.length ? Buffer.concat([this.buffer, chunk]) : chunk;
    const w = this.waiting;
    if (!w) return;
    const headEnd = this.buffer.indexOf('\r\n\r\n');
    if (headEnd < 0) return;
    const head = this.buffer.subarray(0, headEnd).toString('latin1');
    const length = /\r\ncontent-length:\s*(\d+)/i.exec(head);
    if (!length) {
      this.fail(new Error('response without Content-Length'));
      this.socket.destroy();
      return;
    }
    const total = headEnd + 4 + Number(length[1]);
    if (this.buffer.length < total) return;
    const status = Number(head.slice(9, 12));
    const closes = /\r\nconnection:\s*close/i.test(head);
    this.buffer = this.buffer.subarray(total);
    this.waiting = null;
    if (closes) this.socket.destroy();
    w.resolve({ ms: nowMs() - w.start, status, bytes: total });
  }

  close() {
    if (this.socket) this.socket.destroy();
  }
}

// Requests GET path on `connections` keep-alive connections until the deadline.
async function hammer({ host, port, path, token, connections, durationMs }) {
  const req = Buffer.from(
    `GET ${path} HTTP/1.1\r\nHost: ${host}:${port}\r\nAuthorization: Bearer ${token}\r\n` +
    'Connection: keep-alive\r\nAccept: application/json\r\n\r\n', 'latin1');
  const conns = Array.from({ length: connections }, () => new KeepAliveConnection(host, port, req));
  await Promise.all(conns.map((c) => c.connect()));
  const latencies = [];
  let errors = 0;
  let bytes = 0;
  const started = nowMs();
  const deadline = started + durationMs;
  await Promise.all(conns.map(async (c) => {
    while (nowMs() < deadline) {
      try {
        const r = await c.once();
        if (r.status !== 200) errors++;
        else latencies.push(r.ms);
        bytes += r.bytes;
      } catch {
        errors++;
      }
    }
  }));
  const elapsed = nowMs() - started;
  const reconnects = conns.reduce((n, c) => n + c.reconnects, 0);
  conns.forEach((c) => c.close());
  return { latencies, errors, bytes, elapsed, reconnects };
}

module.exports = { hammer, KeepAliveConnection };
