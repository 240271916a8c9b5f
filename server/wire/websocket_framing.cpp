/*
 * Works out the handshake answer and translates frame heads between bytes and fields. For incoming
 * data, parse_head() decodes the head, head_fault() judges it and unmask() restores the payload;
 * parsing alone rejects nothing, so the check has to come before the head is acted on. For
 * outgoing data, server_head() writes the bytes that go in front of a payload. No state is kept
 * here: the caller remembers whether a message is open and how far into a payload it is.
 */
#include "websocket_framing.h"

#include <QCryptographicHash>

namespace vorta::server::websocket {

QByteArray accept_key(const QByteArray& client_key) {
    static const QByteArray guid = QByteArrayLiteral("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
    return QCryptographicHash::hash(client_key.trimmed() + guid, QCryptographicHash::Sha1)
        .toBase64();
}

bool is_valid_client_key(const QByteArray& client_key) {
    // Aborting on errors matters: the default decoding skips foreign characters and could still
    // arrive at 16 bytes.
    const auto decoded = QByteArray::fromBase64Encoding(client_key.trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == 16;
}

std::optional<FrameHead> parse_head(const char* data, qsizetype size) {
    if (size < 2) return std::nullopt;
    // Read as unsigned, since a plain char may be negative and would spoil the shifts below.
    const auto* b = reinterpret_cast<const quint8*>(data);
    FrameHead h;
    h.fin = b[0] & 0x80;
    h.reserved_bits = b[0] & 0x70;
    h.opcode = b[0] & 0x0F;
    h.masked = b[1] & 0x80;
    const quint8 short_length = b[1] & 0x7F;
    int at = 2;
    // 126 and 127 are markers for a 16-bit or 64-bit big-endian length that follows. With 126, the
    // bytes 0x01 0x2C give 256 + 44 = 300.
    if (short_length == 126) {
        if (size < 4) return std::nullopt;
        h.length = (quint64(b[2]) << 8) | b[3];
        at = 4;
    } else if (short_length == 127) {
        if (size < 10) return std::nullopt;
        for (int i = 0; i < 8; ++i)
            h.length = (h.length << 8) | b[2 + i];
        at = 10;
    } else {
        h.length = short_length;
    }
    if (h.masked) {
        if (size < at + 4) return std::nullopt;
        for (int i = 0; i < 4; ++i)
            h.mask[i] = b[at + i];
        at += 4;
    }
    h.size = at;
    return h;
}

quint16 head_fault(const FrameHead& head, bool in_message) {
    // A client must mask every frame (RFC 6455, 5.1); no extension is agreed.
    if (!head.masked || head.reserved_bits) return close_code::protocol_error;
    // The top bit of a 64-bit length must be zero, which also keeps the value within a signed
    // 64-bit integer.
    if (head.length >> 63) return close_code::protocol_error;
    switch (head.opcode) {
    case continuation:
        return in_message ? 0 : close_code::protocol_error;
    case text:
    case binary:
        return in_message ? close_code::protocol_error : 0;
    case close:
    case ping:
    case pong:
        // Control frames may come between the parts of a message, so `in_message` plays no part
        // here.
        return head.fin && head.length <= 125 ? 0 : close_code::protocol_error;
    default:
        return close_code::protocol_error;
    }
}

void unmask(char* data, qsizetype size, const quint8 mask[4], quint64 offset) {
    // The mask repeats every four bytes of the whole payload, hence the offset: a piece starting
    // at offset 5 begins with mask[1].
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>(data[i] ^ mask[(offset + static_cast<quint64>(i)) & 3]);
}

int server_head(quint8 opcode, quint64 length, char* out) {
    auto* b = reinterpret_cast<quint8*>(out);
    b[0] = static_cast<quint8>(0x80 | opcode);
    if (length < 126) {
        b[1] = static_cast<quint8>(length);
        return 2;
    }
    if (length <= 0xFFFF) {
        b[1] = 126;
        b[2] = static_cast<quint8>(length >> 8);
        b[3] = static_cast<quint8>(length);
        return 4;
    }
    b[1] = 127;
    for (int i = 0; i < 8; ++i)
        b[2 + i] = static_cast<quint8>(length >> (8 * (7 - i)));
    return 10;
}

QByteArray close_payload(quint16 code, const QByteArray& reason) {
    QByteArray out;
    out.append(static_cast<char>(code >> 8));
    out.append(static_cast<char>(code & 0xFF));
    // 123 bytes of reason and 2 of code make 125, the most a control frame may carry.
    out.append(reason.left(123));
    return out;
}

} // namespace vorta::server::websocket
