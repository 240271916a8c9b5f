#pragma once
// The direct front: Beast's HTTP parser over plain non-blocking sockets on the server's own
// event loop. Each socket has one read notifier for its whole life; what is sent goes to the
// kernel in one call per reader and change (a shared frame text, a few bytes of head of its
// own), from a writer thread once the socket is a channel (socket_writers.h), and a write
// notifier is armed only while the kernel's buffer is full. The listening socket is its own
// too, so that a full table of descriptors is seen and dealt with.

#include "direct_connection.h"
#include "front.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

class QSocketNotifier;

namespace vorta::server {

class DirectFront final : public QObject, public Front {
public:
    DirectFront(Api& api, RealtimeHub& hub, const FrontSettings& settings,
                QObject* parent = nullptr);
    ~DirectFront() override;

    quint16 listen_on(const QHostAddress& address, quint16 port) override;
    int connection_count() const { return static_cast<int>(_connections.size()); }

private:
    friend class DirectConnection;
    void accept_waiting();
    // Every descriptor is taken: makes room for the connection waiting to be accepted, or
    // turns it away. False when neither could be done.
    bool make_room();
    void adopt(int fd);
    // The connection has ended; it goes once the current event is done with it.
    void release_later(DirectConnection* connection);
    void release(DirectConnection* connection);
    void sweep();
    // Files the connection under the time its request is overdue (0: none is waited for).
    void file_deadline(DirectConnection* connection, qint64 was, qint64 now_due);
    // A writer could not deliver to this outbox's socket: its connection ends.
    void end_broken(const std::weak_ptr<Outbox>& box);
    qint64 now() const { return _clock.elapsed(); }

    Api& _api;
    RealtimeHub& _hub;
    FrontSettings _settings;
    int _listen_fd = -1;
    std::unique_ptr<QSocketNotifier> _accepting;
    // Kept open for the moment when no descriptor is left: closed, it lets one waiting
    // connection be accepted and closed at once rather than left to wait in the queue.
    int _reserve_fd = -1;
    QElapsedTimer _clock;
    QTimer _sweep; // looks for overdue requests
    // (when overdue, connection) of the connections waiting for a request: a sweep looks at
    // those overdue, not at every socket the server holds.
    std::set<std::pair<qint64, DirectConnection*>> _deadlines;
    std::unordered_map<std::string, int> _per_address;
    // Before the connections: they hand their outboxes back to the writers as they go.
    SocketWriters _writers;
    std::unordered_map<DirectConnection*, std::unique_ptr<DirectConnection>> _connections;
};

} // namespace vorta::server
