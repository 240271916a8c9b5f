'use strict';
// Starting and stopping servers under test, and reading their CPU time and memory, for the
// load run (tools/load) and the attack run (tools/attacks).
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');

const CLK_TCK = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100;
const PAGE_KIB = (Number(execFileSync('getconf', ['PAGESIZE']).toString().trim()) || 4096) / 1024;

// Spawns a server that prints "... listening on HOST:PORT" and resolves once it has.
function startServer(name, command, args, logFile, env = {}) {
  return new Promise((resolve, reject) => {
    const log = fs.openSync(logFile, 'a');
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', log], env: { ...process.env, ...env } });
    let seen = '';
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`${name} did not start in 30 s`)); }, 30000);
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`${name} exited with ${code} (see ${logFile})`)); });
    child.stdout.on('data', (d) => {
      seen += d.toString();
      fs.appendFileSync(logFile, d);
      const m = /listening on ([\d.]+):(\d+)/.exec(seen);
      if (m) {
        clearTimeout(timer);
        child.removeAllListeners('exit');
        child.stdout.removeAllListeners('data');
        child.stdout.resume();
        resolve({ name, child, pid: child.pid, base: `http://${m[1]}:${m[2]}` });
      }
    });
  });
}

function stopServer(s) {
  return new Promise((resolve) => {
    if (!s || s.child.exitCode !== null || s.child.signalCode) return resolve();
    const kill = setTimeout(() => s.child.kill('SIGKILL'), 5000);
    s.child.once('exit', () => { clearTimeout(kill); resolve(); });
    s.child.kill('SIGTERM');
  });
}

// The server's CPU in milliseconds, from /proc/<pid>/stat: user and system (the kernel's
// work on its behalf: socket writes, loopback delivery, file writes).
function cpuSplitMs(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return { user: (Number(fields[11]) * 1000) / CLK_TCK, system: (Number(fields[12]) * 1000) / CLK_TCK };
}

// The server's user+system CPU in milliseconds.
function cpuMs(pid) {
  const { user, system } = cpuSplitMs(pid);
  return user + system;
}

// The server's resident memory in KiB, from /proc/<pid>/statm.
function rssKib(pid) {
  return Number(fs.readFileSync(`/proc/${pid}/statm`, 'latin1').split(' ')[1]) * PAGE_KIB;
}

// The load comes from one address far faster than people sign up and sit down: the limits
// against abuse are switched off, and every sign-up may wait for its password work.
const unlimited = ['logins', 'logins-per-address', 'signups-per-address', 'chat',
  'chat-per-address', 'tables', 'tables-per-address'].flatMap((l) => [`--limit-${l}`, '0']);

function oursArgs(dataDir, extra = []) {
  return ['-a', '127.0.0.1', '-p', '0', '-d', dataDir, ...unlimited, '--hash-queue', '100000',
    ...extra];
}

function runOnce(command, args) {
  return execFileSync(command, args, { stdio: ['ignore', 'pipe', 'pipe'] }).toString();
}

module.exports = { startServer, stopServer, cpuMs, cpuSplitMs, rssKib, oursArgs, unlimited, runOnce, CLK_TCK };
