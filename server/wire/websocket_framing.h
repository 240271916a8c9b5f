#pragma once
// The server side of WebSocket framing (RFC 6455): the handshake's answer key, the head of
// a client frame, and the head the server puts before what it sends. Pure functions over
// bytes; the direct front does the reading and writing.

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace vorta::server {

// WebSocket close codes the server sends and expects (RFC 6455, 7.4.1).
namespace close_code {
inline constexpr quint16 normal = 1000;
inline constexpr quint16 going_away = 1001;
inline constexpr quint16 protocol_error = 1002;
inline constexpr quint16 unsupported_data = 1003;
inline constexpr quint16 invalid_payload = 1007;
inline constexpr quint16 policy_violation = 1008;
inline constexpr quint16 too_big = 1009;
} // namespace close_code

} // namespace vorta::server

namespace vorta::server::websocket {

enum Opcode : quint8 {
    continuation = 0x0,
    text = 0x1,
    binary = 0x2,
    close = 0x8,
    ping = 0x9,
    pong = 0xA,
};

// Sec-WebSocket-Accept for the client's Sec-WebSocket-Key.
QByteArray accept_key(const QByteArray& client_key);
// A key a client may send: 16 bytes in base64.
bool is_valid_client_key(const QByteArray& client_key);

struct FrameHead {
    bool fin = false;
    bool reserved_bits = false; // any of RSV1-3; no extension is agreed, so always an error
    quint8 opcode = 0;
    bool masked = false;
    quint64 length = 0;
    quint8 mask[4] = {};
    int size = 0; // bytes of the head itself
};

// The head at the front of `data`, or nothing while it is not whole.
std::optional<FrameHead> parse_head(const char* data, qsizetype size);

// What breaks the protocol in a head from a client, 0 when it is sound. A frame of a
// message that is being continued and one that starts a message are told apart by
// `in_message`.
quint16 head_fault(const FrameHead& head, bool in_message);

// Unmasks `size` bytes that start `offset` bytes into the frame's payload.
void unmask(char* data, qsizetype size, const quint8 mask[4], quint64 offset = 0);

// Writes the head of an unmasked server frame with the FIN bit into `out` (10 bytes room)
// and returns its length.
int server_head(quint8 opcode, quint64 length, char* out);

// The payload of a close frame: the code in network order and a reason of at most 123 bytes.
QByteArray close_payload(quint16 code, const QByteArray& reason);

} // namespace vorta::server::websocket
