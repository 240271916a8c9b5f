// A socket.io server for the client's interop test. It prints one JSON line for every
// thing that happens and never prints the token.
//   node socketio_server.js PORT TOKEN   (PORT 0 picks a free port)
"use strict";
const http = require("http");
const { Server } = require("socket.io");

const port = Number(process.argv[2] || 0);
const token = process.argv[3] || "";

function out(record) {
  process.stdout.write(JSON.stringify(record) + "\n");
}

const httpServer = http.createServer();
// Short heartbeats, so that a test sees many of them in a second or two.
const io = new Server(httpServer, { transports: ["websocket"], pingInterval: 150, pingTimeout: 1500 });

io.use((socket, next) => {
  if (socket.handshake.query.token === token) return next();
  out({ ev: "rejected" });
  return next(new Error("token refused"));
});

io.on("connection", (socket) => {
  out({ ev: "connection" });
  socket.conn.on("packet", (packet) => {
    if (packet.type === "pong") out({ ev: "pong" });
  });
  socket.onAny((name, payload) => out({ ev: "event", name, payload: payload === undefined ? null : payload }));
  socket.on("disconnect", (reason) => out({ ev: "disconnect", reason }));
  socket.emit("welcome", { n: 1, text: "hoş geldin" });
  socket.emit("lobby:update");
});

httpServer.listen(port, "127.0.0.1", () => out({ ev: "listening", port: httpServer.address().port }));
process.on("SIGTERM", () => process.exit(0));
