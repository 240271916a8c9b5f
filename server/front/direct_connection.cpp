#include "direct_front.h"
#include "server/common/stage_trace.h"
#include "server/common/texts.h"
#include "server/wire/websocket_framing.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QUrlQuery>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace vorta::server {

namespace {

// A connection that is closing is given this long to say goodbye before it is cut.
constexpr int linger_ms = 3000;
// What one readiness of a socket reads at most, so that one busy client cannot hold the loop.
constexpr int reads_per_turn = 8;
constexpr qsizetype read_chunk = 64 * 1024;
// Input kept while a request waits for its answer (a pipelining client).
constexpr qsizetype max_waiting_input = max_header_bytes + max_body_bytes;
// A file's bytes go to the kernel this much at a time: what it cannot take yet waits in the
// output, which stays well below the output's limit.
constexpr qsizetype file_piece = 256 * 1024;

QByteArray status_line(int status) {
    const char* reason = "Unknown";
    switch (status) {
    case 101:
        reason = "Switching Protocols";
        break;
    case 200:
        reason = "OK";
        break;
    case 201:
        reason = "Created";
        break;
    case 204:
        reason = "No Content";
        break;
    case 301:
        reason = "Moved Permanently";
        break;
    case 304:
        reason = "Not Modified";
        break;
    case 400:
        reason = "Bad Request";
        break;
    case 401:
        reason = "Unauthorized";
        break;
    case 403:
        reason = "Forbidden";
        break;
    case 404:
        reason = "Not Found";
        break;
    case 405:
        reason = "Method Not Allowed";
        break;
    case 409:
        reason = "Conflict";
        break;
    case 413:
        reason = "Payload Too Large";
        break;
    case 426:
        reason = "Upgrade Required";
        break;
    case 429:
        reason = "Too Many Requests";
        break;
    case 431:
        reason = "Request Header Fields Too Large";
        break;
    case 500:
        reason = "Internal Server Error";
        break;
    case 503:
        reason = "Service Unavailable";
        break;
    default:
        break;
    }
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
}

// The method as Api knows it; anything else is answered 405 there.
QByteArray api_method(const QByteArray& method) {
    for (const char* known : {"GET", "POST", "PUT", "DELETE", "HEAD"})
        if (method == known) return method;
    return QByteArrayLiteral("OTHER");
}

// Empties a buffer for its next use: a small one keeps its memory, so that a busy socket
// does not allocate per read or per frame; a large one (a backlog that has drained) gives
// it back.
void empty(QByteArray& buffer) {
    if (buffer.capacity() > 64 * 1024)
        buffer.clear();
    else
        buffer.resize(0);
}

bool has_token(const QByteArray& list, const char* token) {
    for (const QByteArray& item : list.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

DirectConnection::DirectConnection(int fd, std::string address, DirectFront& front)
    : _fd(fd), _address(std::move(address)), _front(front),
      _reader(max_header_bytes, max_body_bytes) {
    // Without this a second small frame (a move event right after the state) waits for the
    // client's delayed acknowledgement of the first, some 40 ms.
    const int one = 1;
    ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A peer that vanished without a word (power, network) is noticed in about 90 s.
    const int idle_s = 60, interval_s = 10, probes = 3;
    ::setsockopt(_fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    ::setsockopt(_fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle_s, sizeof idle_s);
    ::setsockopt(_fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval_s, sizeof interval_s);
    ::setsockopt(_fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    if (stage_trace::enabled()) ::setsockopt(_fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    expect_request();
    _read = std::make_unique<QSocketNotifier>(_fd, QSocketNotifier::Read);
    QObject::connect(_read.get(), &QSocketNotifier::activated, this, [this] { on_readable(); });
}

DirectConnection::~DirectConnection() {
    set_deadline(0);
    _read.reset();
    _write.reset();
    if (_box)
        _box->close(); // the descriptor closes with the outbox
    else if (_fd >= 0)
        ::close(_fd);
}

void DirectConnection::expect_request() {
    set_deadline(_front.now() + _front._settings.limits.request_timeout_ms);
}

void DirectConnection::set_deadline(qint64 due) {
    _front.file_deadline(this, _deadline, due);
    _deadline = due;
}

void DirectConnection::deadline_passed() {
    set_deadline(0);
    if (_mode == Mode::Http) end();
}

void DirectConnection::end() {
    if (_mode == Mode::Ended) return;
    _was_channel = _mode == Mode::WebSocket || _was_channel;
    _mode = Mode::Ended;
    if (_linger) _linger->stop();
    if (_read) _read->setEnabled(false);
    if (_write) _write->setEnabled(false);
    if (_box) _box->close();
    _front.release_later(this);
}

ssize_t DirectConnection::receive(char* into, size_t size) {
    if (!stage_trace::enabled()) return ::recv(_fd, into, size, 0);
    // Traced: the kernel also tells when these bytes reached the socket, so that the wait
    // before the server came to read them is part of the record.
    iovec part{into, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(_fd, &message, 0);
    for (cmsghdr* h = CMSG_FIRSTHDR(&message); n > 0 && h; h = CMSG_NXTHDR(&message, h))
        if (h->cmsg_level == SOL_SOCKET && h->cmsg_type == SCM_TIMESTAMPNS) {
            timespec at{};
            std::memcpy(&at, CMSG_DATA(h), sizeof at);
            _arrived_ns = static_cast<qint64>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
        }
    return n;
}

void DirectConnection::on_readable() {
    if (_mode == Mode::Ended) return;
    char chunk[read_chunk];
    bool peer_done = false;
    for (int turn = 0; turn < reads_per_turn; ++turn) {
        const ssize_t n = receive(chunk, sizeof chunk);
        if (n > 0) {
            _received += n;
            if (_mode == Mode::Draining) {
                _discarded += n;
            } else {
                _in.append(chunk, n);
            }
            if (n < read_chunk) break;
            continue;
        }
        if (n == 0) {
            peer_done = true;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        end();
        return;
    }
    switch (_mode) {
    case Mode::Http:
        read_http();
        break;
    case Mode::Draining:
        if (_discarded > max_discard_bytes) end();
        break;
    case Mode::WebSocket:
    case Mode::Closing:
        read_frames();
        break;
    case Mode::Ended:
        return;
    }
    if (peer_done) on_peer_done();
}

void DirectConnection::on_peer_done() {
    if (_mode == Mode::Ended) return;
    // A client that sent its request and then shut its side still gets the answer.
    if (_mode == Mode::Http && _awaiting_answer) {
        _peer_done = true;
        _read->setEnabled(false);
        return;
    }
    if (_mode == Mode::Draining && _out_at < _out.size()) {
        _end_when_flushed = true;
        _read->setEnabled(false);
        return;
    }
    end();
}

// ---- HTTP --------------------------------------------------------------------------

void DirectConnection::read_http() {
    while (_mode == Mode::Http && !_awaiting_answer) {
        const qsizetype left = _in.size() - _in_at;
        if (left == 0) break;
        qsizetype used = 0;
        const auto status = _reader.feed(_in.constData() + _in_at, left, used);
        _in_at += used;
        _taken += used;
        if (status == HttpRequestReader::Status::NeedMore) {
            if (_reader.take_continue_request()) {
                static const QByteArray go_on = QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n");
                write(go_on.constData(), go_on.size());
            }
            break;
        }
        if (status == HttpRequestReader::Status::Malformed) {
            answer_error(400, texts::bad_request, false);
            return;
        }
        if (status == HttpRequestReader::Status::BodyTooLarge) {
            answer_error(413, texts::body_too_large, false);
            return;
        }
        if (status == HttpRequestReader::Status::HeadTooLarge) {
            answer_error(431, texts::header_too_large, false);
            return;
        }
        stage_trace::begin(_arrived_ns);
        set_deadline(0);
        HttpRequestMessage message = _reader.take();
        const bool pipelined = _request_start < _received_at_answer;
        _request_start = _taken;
        if (pipelined && has_token(message.head.upgrade, "websocket")) {
            // The upgrade came before the answer it was queued behind: its stream would begin
            // with that answer.
            answer_error(400, texts::pipelined_upgrade, false);
            return;
        }
        dispatch(std::move(message));
    }
    if (_in_at == _in.size()) {
        empty(_in);
        _in_at = 0;
    } else if (_in_at > 0 && _mode == Mode::Http) {
        _in.remove(0, _in_at);
        _in_at = 0;
    }
    if (_mode == Mode::Http && _awaiting_answer && _in.size() > max_waiting_input) end();
}

void DirectConnection::dispatch(HttpRequestMessage message) {
    const QUrl url = QUrl::fromEncoded(message.head.target);
    const QString path = strip_prefix(_front._settings.prefix, url.path());
    if (is_channel_path(path)) {
        if (!has_token(message.head.upgrade, "websocket")) {
            answer_error(400, texts::websocket_only, message.head.keep_alive);
            expect_request();
            return;
        }
        upgrade(message, url);
        return;
    }
    if (_front._settings.web_root && WebRoot::serves(path)) {
        _in_dispatch = true;
        answer_file(message);
        _in_dispatch = false;
        return;
    }
    ApiRequest request;
    request.method = api_method(message.head.method);
    request.path = path;
    request.query = QUrlQuery(url);
    const QByteArray& auth = message.head.authorization;
    if (auth.size() > 7 && auth.left(7).compare("bearer ", Qt::CaseInsensitive) == 0)
        request.bearer_token = QString::fromLatin1(auth.mid(7).trimmed());
    request.body = std::move(message.body);
    request.peer_address = peer_address();
    // A client that has closed its side is taken as gone: work only its answer needs is
    // not begun for it.
    request.client_waiting = [self = QPointer<DirectConnection>(this)] {
        return self && self->_mode == Mode::Http && !self->peer_gone();
    };
    const bool keep_alive = message.head.keep_alive;
    const bool head_only = request.method == "HEAD";
    const quint64 serial = ++_serial;
    _awaiting_answer = true;
    _in_dispatch = true;
    stage_trace::mark("handler");
    // Sign-up and login answer later, from the password work; by then the client may have
    // gone and this connection with it.
    _front._api.handle(request, [self = QPointer<DirectConnection>(this), serial, keep_alive,
                                 head_only](ApiResponse reply) {
        if (!self || self->_mode != Mode::Http || self->_serial != serial) return;
        // HEAD is told the length that GET would carry, without the body.
        self->answer(reply.status, reply.body, keep_alive && !self->_peer_done, {}, !head_only);
        stage_trace::end();
        self->_awaiting_answer = false;
        self->expect_request();
        if (self->_peer_done && self->_mode == Mode::Http) self->stop_reading_requests();
        if (!self->_in_dispatch) self->read_http();
    });
    _in_dispatch = false;
}

bool DirectConnection::peer_gone() const {
    if (_peer_done) return true;
    // Asked of the socket itself: in a crowd, the loop may not yet have read a close that has
    // come in behind the request.
    char next;
    const ssize_t n = ::recv(_fd, &next, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

QString DirectConnection::peer_address() const {
    // Any stable spelling does for the limits: the address bytes in hex.
    return QString::fromLatin1(QByteArray::fromStdString(_address).toHex());
}

void DirectConnection::answer(int status, const QByteArray& body, bool keep_alive,
                              const QByteArray& extra_headers, bool with_body) {
    _received_at_answer = _received;
    QByteArray head = status_line(status);
    head.reserve(160 + extra_headers.size());
    head += "Content-Type: application/json\r\nContent-Length: ";
    head += QByteArray::number(body.size());
    head += keep_alive ? "\r\n" : "\r\nConnection: close\r\n";
    head += extra_headers;
    head += "\r\n";
    write(head.constData(), head.size(), body.constData(), with_body ? body.size() : 0);
    if (!keep_alive) stop_reading_requests();
}

void DirectConnection::answer_error(int status, const char* text, bool keep_alive) {
    answer(status, Api::error_response(status, QString::fromUtf8(text)).body, keep_alive);
}

// ---- the page's files ------------------------------------------------------------------

void DirectConnection::answer_file(const HttpRequestMessage& message) {
    const HttpRequestHead& h = message.head;
    WebFileAnswer a = _front._settings.web_root->answer(api_method(h.method), h.target,
                                                        h.accept_encoding, h.if_none_match);
    _awaiting_answer = true;
    _received_at_answer = _received;
    _file_keep_alive = h.keep_alive && !_peer_done;
    QByteArray head = status_line(a.status);
    head += a.headers;
    // 304 carries no length of its own: the browser keeps the one of the copy it has.
    if (a.status != 304) head += "Content-Length: " + QByteArray::number(a.length) + "\r\n";
    head += _file_keep_alive ? "\r\n" : "Connection: close\r\n\r\n";
    write(head.constData(), head.size());
    if (_mode == Mode::Ended) return;
    _file_body = std::move(a.body);
    _file_at = 0;
    _file_pending = true;
    stage_trace::end();
    if (send_file_body()) file_answered();
}

bool DirectConnection::send_file_body() {
    while (_file_at < _file_body.size()) {
        if (_out_at < _out.size()) return false; // on_writable goes on when the kernel takes more
        const qsizetype n = std::min(file_piece, _file_body.size() - _file_at);
        write(_file_body.constData() + _file_at, n);
        if (_mode == Mode::Ended) return false;
        _file_at += n;
    }
    _file_body = QByteArray();
    _file_at = 0;
    _file_pending = false;
    return true;
}

void DirectConnection::file_answered() {
    _awaiting_answer = false;
    if (!_file_keep_alive || _peer_done) {
        stop_reading_requests();
        return;
    }
    expect_request();
    // Requests that came in behind this one while its bytes went out.
    if (!_in_dispatch) read_http();
}

// No more requests on this connection: what the client still sends is read and dropped,
// so that it gets to read the answer, and the connection ends when it has.
void DirectConnection::stop_reading_requests() {
    if (_mode != Mode::Http) return;
    _mode = Mode::Draining;
    _in.clear();
    _in_at = 0;
    _shut_when_flushed = true;
    linger();
    if (_peer_done) _end_when_flushed = true;
    if (_out_at == _out.size()) after_flush();
}

void DirectConnection::upgrade(const HttpRequestMessage& message, const QUrl& url) {
    const HttpRequestHead& h = message.head;
    if (h.method != "GET" || !has_token(h.connection, "upgrade") ||
        !websocket::is_valid_client_key(h.websocket_key)) {
        answer_error(400, texts::bad_request, false);
        return;
    }
    if (h.websocket_version.trimmed() != "13") {
        answer(426, Api::error_response(426, QString::fromUtf8(texts::bad_request)).body, false,
               "Sec-WebSocket-Version: 13\r\n");
        return;
    }
    const QByteArray head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                            websocket::accept_key(h.websocket_key) + "\r\n\r\n";
    write(head.constData(), head.size());
    if (_mode == Mode::Ended) return;
    _mode = Mode::WebSocket;
    // From here on the socket's writer sends, beginning with what the kernel left of the
    // switch's answer.
    _box = _front._writers.open(_fd);
    if (_out_at < _out.size()) _box->send_raw(_out.mid(_out_at));
    empty(_out);
    _out_at = 0;
    set_writing(false);
    _front._hub.accept(*this, url);
    // Frames the client sent right behind its upgrade.
    QMetaObject::invokeMethod(
        this, [this] { read_frames(); }, Qt::QueuedConnection);
}

// ---- WebSocket ------------------------------------------------------------------------

void DirectConnection::read_frames() {
    while ((_mode == Mode::WebSocket || _mode == Mode::Closing) && take_frame()) {
    }
    if (_in_at == _in.size()) {
        empty(_in);
        _in_at = 0;
    } else if (_in_at > 0) {
        _in.remove(0, _in_at);
        _in_at = 0;
    }
}

// Takes one whole frame off the input; false when none is whole yet or the socket ends.
bool DirectConnection::take_frame() {
    const qsizetype left = _in.size() - _in_at;
    const auto head = websocket::parse_head(_in.constData() + _in_at, left);
    if (!head) return false;
    if (const quint16 fault = websocket::head_fault(*head, _in_message)) {
        refuse_frame(fault);
        return false;
    }
    const bool control = head->opcode >= websocket::close;
    if (!control && head->opcode != websocket::continuation) _message_opcode = head->opcode;
    if (!control && _message_opcode == websocket::binary) {
        // The channel carries text only; a binary message is a client we do not understand.
        refuse_frame(close_code::unsupported_data);
        return false;
    }
    const auto limit = static_cast<quint64>(_front._settings.max_message_bytes);
    if (!control && static_cast<quint64>(_message.size()) + head->length > limit) {
        refuse_frame(close_code::too_big);
        return false;
    }
    const auto length = static_cast<qsizetype>(head->length);
    if (left < head->size + length) return false;
    char* payload = _in.data() + _in_at + head->size;
    websocket::unmask(payload, length, head->mask);
    _in_at += head->size + length;
    if (control) {
        on_control(head->opcode, QByteArray(payload, length));
        return true;
    }
    if (_mode == Mode::Closing) return true; // nothing more is read once closing
    _message.append(payload, length);
    _in_message = !head->fin;
    if (head->fin) {
        QByteArray whole;
        whole.swap(_message);
        on_message(_message_opcode, std::move(whole));
    }
    return true;
}

void DirectConnection::on_message(quint8, QByteArray payload) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(payload);
    if (decode.hasError()) {
        begin_close(close_code::invalid_payload, {});
        return;
    }
    _front._hub.received(*this, text);
}

void DirectConnection::on_control(quint8 opcode, const QByteArray& payload) {
    switch (opcode) {
    case websocket::ping:
        if (_mode == Mode::WebSocket) send_frame(websocket::pong, payload);
        return;
    case websocket::close:
        if (_mode == Mode::WebSocket) {
            // Answered with the code it came with; the server then closes the connection.
            // A code no endpoint may send (1005, 1006, 1015, unassigned ones) or a one-byte
            // payload is itself a protocol error.
            const quint16 code = payload.size() >= 2
                                     ? quint16((quint8(payload[0]) << 8) | quint8(payload[1]))
                                     : close_code::normal;
            const bool sendable = (code >= 1000 && code <= 1003) ||
                                  (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
            begin_close(payload.size() == 1 || !sendable ? close_code::protocol_error : code, {});
        }
        _end_when_flushed = true;
        if (_out_at == _out.size()) end();
        return;
    default:
        return;
    }
}

void DirectConnection::send_text(const OutFrame& frame) {
    const OutFrame* one = &frame;
    send_texts(std::span<const OutFrame* const>(&one, 1));
}

void DirectConnection::send_texts(std::span<const OutFrame* const> frames) {
    if (_mode != Mode::WebSocket || !_box) return;
    // One change's frames to one reader are queued together, so that they leave in one write.
    std::vector<const QByteArray*> payloads;
    payloads.reserve(frames.size());
    for (const OutFrame* frame : frames)
        payloads.push_back(&frame->utf8());
    _box->send(websocket::text, payloads);
}

void DirectConnection::send_frame(quint8 opcode, const QByteArray& payload) {
    if (!_box) return;
    const QByteArray* one = &payload;
    _box->send(opcode, std::span<const QByteArray* const>(&one, 1));
}

void DirectConnection::close(quint16 code, const QString& reason) {
    begin_close(code, reason.toUtf8());
}

// A frame that breaks the rules: the close handshake begins, or, when it has begun already,
// the connection ends at once rather than keep reading what the client sends.
void DirectConnection::refuse_frame(quint16 code) {
    if (_mode == Mode::WebSocket)
        begin_close(code, {});
    else
        end();
}

void DirectConnection::begin_close(quint16 code, const QByteArray& reason) {
    if (_mode != Mode::WebSocket) return;
    send_frame(websocket::close, websocket::close_payload(code, reason));
    if (_mode == Mode::Ended) return;
    _was_channel = true;
    _mode = Mode::Closing;
    _message.clear();
    _in_message = false;
    linger();
}

void DirectConnection::linger() {
    if (_linger) return;
    _linger = std::make_unique<QTimer>();
    _linger->setSingleShot(true);
    QObject::connect(_linger.get(), &QTimer::timeout, this, [this] { end(); });
    _linger->start(linger_ms);
}

// ---- writing ---------------------------------------------------------------------------

void DirectConnection::write(const char* a, qsizetype a_size, const char* b, qsizetype b_size) {
    const iovec parts[2] = {{const_cast<char*>(a), static_cast<size_t>(a_size)},
                            {const_cast<char*>(b), static_cast<size_t>(b_size)}};
    write(std::span<const iovec>(parts, b_size > 0 ? 2 : 1));
}

void DirectConnection::write(std::span<const iovec> parts) {
    if (_mode == Mode::Ended) return;
    size_t sent = 0;
    if (_out_at == _out.size()) {
        const ssize_t n = send_now(_fd, parts);
        if (n < 0) {
            end();
            return;
        }
        sent = static_cast<size_t>(n);
        size_t total = 0;
        for (const iovec& part : parts)
            total += part.iov_len;
        if (sent == total) return;
        empty(_out);
        _out_at = 0;
    }
    keep_unsent(_out, parts, sent);
    if (_out.size() - _out_at > max_unsent_bytes) {
        end();
        return;
    }
    set_writing(true);
}

void DirectConnection::set_writing(bool on) {
    if (on && !_write) {
        _write = std::make_unique<QSocketNotifier>(_fd, QSocketNotifier::Write);
        QObject::connect(_write.get(), &QSocketNotifier::activated, this,
                         [this] { on_writable(); });
        return;
    }
    if (_write && _write->isEnabled() != on) _write->setEnabled(on);
}

void DirectConnection::on_writable() {
    if (_mode == Mode::Ended) return;
    if (!flush_output()) return;
    if (_file_pending) {
        if (!send_file_body()) return;
        file_answered();
        // The answers to requests that waited behind the file may wait in the output now.
        if (_mode == Mode::Ended || _out_at < _out.size()) return;
    }
    set_writing(false);
    after_flush();
}

// False while the kernel cannot take the rest yet, or when the connection has ended.
bool DirectConnection::flush_output() {
    while (_out_at < _out.size()) {
        const iovec rest{const_cast<char*>(_out.constData()) + _out_at,
                         static_cast<size_t>(_out.size() - _out_at)};
        const ssize_t n = send_now(_fd, std::span<const iovec>(&rest, 1));
        if (n < 0) {
            end();
            return false;
        }
        if (n == 0) return false; // the rest when the socket can take more
        _out_at += n;
    }
    empty(_out);
    _out_at = 0;
    return true;
}

void DirectConnection::after_flush() {
    if (_end_when_flushed) {
        end();
        return;
    }
    if (_shut_when_flushed) {
        _shut_when_flushed = false;
        ::shutdown(_fd, SHUT_WR);
    }
}

} // namespace vorta::server
