#pragma once
// One socket of the direct front, from its first request to its end: HTTP requests read in
// order and answered in order, or, once upgraded, the channel's WebSocket frames both ways.
// HTTP answers go straight to the kernel, and only what the kernel cannot take yet waits here;
// once upgraded, every frame goes through the socket's outbox on a writer thread.

#include "front.h"
#include "server/wire/http_request_reader.h"
#include "socket_writers.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <span>
#include <string>

class QSocketNotifier;
struct iovec;

namespace vorta::server {

class DirectFront;

class DirectConnection final : public QObject, public ChannelSocket {
public:
    // `address` is the peer's address as bytes, for the front's count per address.
    DirectConnection(int fd, std::string address, DirectFront& front);
    ~DirectConnection() override;

    bool is_channel() const { return _mode == Mode::WebSocket || _was_channel; }
    const std::string& address() const { return _address; }
    // Its request is overdue: the connection ends if it still waits for one.
    void deadline_passed();
    // Waiting for (the rest of) a request, with no answer owed: what may be given up when the
    // server runs out of descriptors, the one whose wait began first (the smallest deadline).
    bool waits_for_request() const { return _mode == Mode::Http && !_awaiting_answer; }

    void send_text(const OutFrame& frame) override;
    void send_texts(std::span<const OutFrame* const> frames) override;
    void close(quint16 code, const QString& reason) override;
    QString peer_address() const override;

private:
    friend class DirectFront; // ends a connection whose outbox broke
    enum class Mode { Http, Draining, WebSocket, Closing, Ended };

    void on_readable();
    ssize_t receive(char* into, size_t size);
    void on_writable();
    void on_peer_done();
    // The client has closed its side or the connection is broken, read so yet or not.
    bool peer_gone() const;
    void read_http();
    void dispatch(HttpRequestMessage message);
    void answer(int status, const QByteArray& body, bool keep_alive,
                const QByteArray& extra_headers = {}, bool with_body = true);
    void answer_error(int status, const char* text, bool keep_alive);
    void answer_file(const HttpRequestMessage& message);
    // Hands the file's bytes to the kernel as it takes them; true once all are written or
    // wait in the output. Then the request is done with.
    bool send_file_body();
    void file_answered();
    bool flush_output();
    void stop_reading_requests();
    void upgrade(const HttpRequestMessage& message, const QUrl& url);
    void read_frames();
    bool take_frame();
    void on_message(quint8 opcode, QByteArray payload);
    void on_control(quint8 opcode, const QByteArray& payload);
    void send_frame(quint8 opcode, const QByteArray& payload);
    void begin_close(quint16 code, const QByteArray& reason);
    void refuse_frame(quint16 code);
    void write(const char* a, qsizetype a_size, const char* b = nullptr, qsizetype b_size = 0);
    void write(std::span<const iovec> parts);
    void set_writing(bool on);
    void after_flush();
    void end();
    void expect_request();
    void set_deadline(qint64 due);
    // Gives a closing connection a while to say goodbye before it is cut.
    void linger();

    int _fd;
    std::string _address;
    DirectFront& _front;
    qint64 _deadline = 0; // when the request being waited for is overdue; 0 while none is
    Mode _mode = Mode::Http;
    bool _was_channel = false;
    std::unique_ptr<QSocketNotifier> _read;
    std::unique_ptr<QSocketNotifier> _write;
    std::shared_ptr<Outbox> _box; // from the upgrade on: every frame goes through it
    QByteArray _in;
    qsizetype _in_at = 0;
    QByteArray _out;
    qsizetype _out_at = 0;
    // HTTP
    HttpRequestReader _reader;
    bool _awaiting_answer = false;
    bool _in_dispatch = false;
    bool _peer_done = false;
    quint64 _serial = 0;            // of the request being answered
    qint64 _received = 0;           // bytes read from the socket so far
    qint64 _arrived_ns = 0;         // traced: when the last bytes read reached the socket
    qint64 _taken = 0;              // bytes handed to the HTTP reader so far
    qint64 _received_at_answer = 0; // _received when the last answer was written
    qint64 _request_start = 0;      // stream position of the request being read
    bool _shut_when_flushed = false;
    // A file's bytes still to be written, piece by piece as the socket drains, so that what
    // waits in the output stays small however large the file.
    QByteArray _file_body;
    qsizetype _file_at = 0;
    bool _file_keep_alive = true;
    bool _file_pending = false;
    qint64 _discarded = 0;
    // WebSocket
    QByteArray _message;
    quint8 _message_opcode = 0;
    bool _in_message = false;
    bool _end_when_flushed = false;
    // Made once the connection begins to close: most never do while the server runs.
    std::unique_ptr<QTimer> _linger;
};

} // namespace vorta::server
