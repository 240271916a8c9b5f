'use strict';
// A few worker threads that answer { id, result | error } to { id, cmd, ... }.
const { Worker } = require('node:worker_threads');

class WorkerPool {
  constructor(script, count, perWorkerData) {
    this.workers = Array.from({ length: count }, (_, i) => new Worker(script, { workerData: perWorkerData(i) }));
    this.next = 1;
  }

  ask(i, msg) {
    const id = this.next++;
    const w = this.workers[i];
    return new Promise((resolve, reject) => {
      const on = (m) => {
        if (m.id !== id) return;
        w.off('message', on);
        if (m.error) reject(new Error(m.error));
        else resolve(m.result);
      };
      w.on('message', on);
      w.postMessage({ ...msg, id });
    });
  }

  all(msg) {
    return Promise.all(this.workers.map((_, i) => this.ask(i, typeof msg === 'function' ? msg(i) : msg)));
  }

  async close() {
    await this.all({ cmd: 'close' });
    await Promise.all(this.workers.map((w) => w.terminate()));
  }
}

module.exports = { WorkerPool };

// The same for child processes: each has a descriptor table of its own, so that a crowd of
// sockets is not held to one process's limit. The script reads its data from
// process.env.VORTA_WORKER_DATA and answers over process.send.
class ProcessPool {
  constructor(script, count, perWorkerData, execArgv = []) {
    const { fork } = require('node:child_process');
    this.workers = Array.from({ length: count }, (_, i) => fork(script, [], {
      env: { ...process.env, VORTA_WORKER_DATA: JSON.stringify(perWorkerData(i)) },
      execArgv, stdio: ['ignore', 'inherit', 'inherit', 'ipc'],
    }));
    this.next = 1;
    this.pending = new Map();
    for (const w of this.workers) {
      w.on('message', (m) => {
        const p = this.pending.get(m.id);
        if (!p) return;
        this.pending.delete(m.id);
        if (m.error) p.reject(new Error(m.error));
        else p.resolve(m.result);
      });
      w.on('exit', (code) => {
        for (const [id, p] of this.pending) if (p.worker === w) { this.pending.delete(id); p.reject(new Error(`worker exited with ${code}`)); }
      });
    }
  }

  ask(i, msg) {
    const id = this.next++;
    const w = this.workers[i];
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, worker: w });
      w.send({ ...msg, id });
    });
  }

  all(msg) {
    return Promise.all(this.workers.map((_, i) => this.ask(i, typeof msg === 'function' ? msg(i) : msg)));
  }

  async close() {
    await Promise.race([this.all({ cmd: 'close' }).catch(() => {}), new Promise((r) => setTimeout(r, 3000))]);
    for (const w of this.workers) w.kill();
  }
}

module.exports.ProcessPool = ProcessPool;
