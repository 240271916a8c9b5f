'use strict';
// How figures are printed.
const kb = (bytes) => (Number.isFinite(bytes) ? (bytes / 1024).toFixed(bytes < 10240 ? 1 : 0) : '-');
const mb = (bytes) => (Number.isFinite(bytes) ? (bytes / (1024 * 1024)).toFixed(1) : '-');
const secs = (ms) => (!Number.isFinite(ms) ? '-' : ms < 1000 ? `${ms.toFixed(0)} ms` : `${(ms / 1000).toFixed(1)} s`);
const ms1 = (ms) => (Number.isFinite(ms) ? ms.toFixed(1) : '-');

module.exports = { kb, mb, secs, ms1 };
