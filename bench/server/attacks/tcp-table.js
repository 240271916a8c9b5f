'use strict';
// The server's side of its loopback connections as the kernel shows it (/proc/net/tcp): which
// of them the server has closed, and what it still has waiting to go out. A client that never
// reads cannot see the end of its own connection, since the server's FIN waits behind the data
// it does not read; the server's side shows it at once.
const fs = require('node:fs');

const STATES = {
  '01': 'established', '02': 'syn-sent', '03': 'syn-received', '04': 'fin-wait-1',
  '05': 'fin-wait-2', '06': 'time-wait', '07': 'close', '08': 'close-wait', '09': 'last-ack',
  '0A': 'listen', '0B': 'closing',
};

// Client port -> { state, txBytes, rxBytes } of every connection to `serverPort`.
function serverSide(serverPort) {
  const out = new Map();
  for (const file of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let text;
    try { text = fs.readFileSync(file, 'latin1'); } catch { continue; }
    for (const line of text.split('\n').slice(1)) {
      const f = line.trim().split(/\s+/);
      if (f.length < 5) continue;
      const local = parseInt(f[1].slice(f[1].lastIndexOf(':') + 1), 16);
      if (local !== serverPort) continue;
      const remote = parseInt(f[2].slice(f[2].lastIndexOf(':') + 1), 16);
      if (remote === 0) continue; // the listening socket
      const [tx, rx] = f[4].split(':').map((h) => parseInt(h, 16));
      out.set(remote, { state: STATES[f[3]] || f[3], txBytes: tx, rxBytes: rx });
    }
  }
  return out;
}

// Still open on the server's side: the server has not closed it (the client may have).
function serverHolds(entry) {
  return !!entry && (entry.state === 'established' || entry.state === 'close-wait');
}

module.exports = { serverSide, serverHolds };
