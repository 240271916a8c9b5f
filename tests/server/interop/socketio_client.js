// The real socket.io-client against vorta-server. Prints one JSON line per thing it sees, so
// the test reads what happened in order:
//   node socketio_client.js <base url> <token> <table id>
// On connecting it joins the lobby (with an acknowledgement); on the first presence update
// it joins the table's room; it keeps listening until the server ends the connection.
const { io } = require('socket.io-client');

const [base, token, tableId] = process.argv.slice(2);
const say = (event, payload) => process.stdout.write(JSON.stringify({ event, payload }) + '\n');

const socket = io(base, {
  path: '/socket.io/',
  transports: ['websocket'],
  query: { token },
  reconnection: false,
  timeout: 5000,
});

let pings = 0;
socket.io.on('ping', () => say('ping', { count: ++pings }));

socket.on('connect', () => {
  say('connect', { id: socket.id });
  socket.emit('lobby:join', {}, (ack) => say('ack', ack));
});
socket.on('connect_error', (err) => {
  say('connect_error', { message: err.message });
  process.exit(0);
});
socket.once('presence:update', (p) => {
  say('presence:update', p);
  socket.emit('table:join', { tableId });
});
for (const name of ['table:state', 'lobby:update', 'force:logout'])
  socket.on(name, (p) => say(name, p));
socket.on('disconnect', (reason) => {
  say('disconnect', { reason });
  process.exit(0);
});
// Never outlive the test that started us.
setTimeout(() => process.exit(3), 20000).unref();
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
