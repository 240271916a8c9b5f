#pragma once

// What the realtime channel needs from a socket: open one, move text frames, tell
// whether it is closed, close it. The channel's rules live in RealtimeChannel; a
// transport only moves text, so the rules can be driven by MemoryTransport without a
// network.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

namespace vorta::services {

class ChannelTransport {
public:
    virtual ~ChannelTransport() = default;
    // Closes any current socket with a normal closure, drops it, and starts a new one.
    virtual void open(const QUrl& url) = 0;
    virtual bool has_socket() const = 0;
    // The current socket has closed (or never got through); false without a socket.
    virtual bool is_closed() const = 0;
    // Lets the socket do its pending input and output work.
    virtual void process_io() = 0;
    virtual bool has_frame() const = 0;
    // The oldest frame received and not yet taken; empty text when there is none.
    virtual QString take_frame() = 0;
    virtual void send_text(const QString& frame) = 0;
    // Closes the current socket with this code and reason, makes sure the close frame
    // leaves, and drops it. Frames not yet taken are dropped with it.
    virtual void close_and_drop(int code, const QString& reason) = 0;

    // Called when the socket has news for the channel (a frame arrived, the socket
    // closed), so that whoever drives the channel can run it at once instead of
    // polling it many times a second.
    std::function<void()> on_news;

protected:
    void tell_news() {
        if (on_news) on_news();
    }
};

// A transport in memory: a test or a fuzz target plays the server by pushing frames
// and reading what the channel sent.
class MemoryTransport : public ChannelTransport {
public:
    struct Close {
        int code;
        QString reason;
    };

    void open(const QUrl& url) override;
    bool has_socket() const override { return _has_socket; }
    bool is_closed() const override { return _has_socket && _closed; }
    void process_io() override { ++io_steps; }
    bool has_frame() const override { return _has_socket && !_incoming.empty(); }
    QString take_frame() override;
    void send_text(const QString& frame) override;
    void close_and_drop(int code, const QString& reason) override;

    // The server side.
    void push_frame(const QString& frame) {
        _incoming.push_back(frame);
        tell_news();
    }
    void server_close() {
        _closed = true;
        tell_news();
    }
    // Frames sent on the current socket since the last call.
    QStringList take_sent();

    std::vector<QUrl> opened;
    std::vector<Close> closes; // explicit closes, with the socket that was open then
    QStringList sent;          // every frame sent, on any socket
    int io_steps = 0;

private:
    bool _has_socket = false;
    bool _closed = false;
    std::deque<QString> _incoming;
    qsizetype _sent_taken = 0;
};

} // namespace vorta::services
