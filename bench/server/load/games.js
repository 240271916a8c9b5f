'use strict';
async function runGames() { return null; }
module.exports = { runGames };
