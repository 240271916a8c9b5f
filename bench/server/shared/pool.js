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
