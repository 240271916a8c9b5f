/*
 * Accepts TCP connections and owns them until they are released. The listener hands each
 * descriptor to adopt(), which applies the cap per address and builds the connection; one timer
 * has them all check their deadlines. release() tells the hub about a channel, lowers the
 * address's count and destroys the connection.
 */
#include "direct_front.h"

#include <QTcpServer>
#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorta::server {

namespace {

class Listener final : public QTcpServer {
public:
    Listener(std::function<void(int)> adopt, QObject* parent)
        : QTcpServer(parent), _adopt(std::move(adopt)) {}

protected:
    void incomingConnection(qintptr descriptor) override { _adopt(static_cast<int>(descriptor)); }

private:
    std::function<void(int)> _adopt;
};

} // namespace

DirectFront::DirectFront(Api& api, RealtimeHub& hub, const FrontSettings& settings,
                         QObject* parent)
    : QObject(parent), _api(api), _hub(hub), _settings(settings) {
    _clock.start();
    // Overdue requests are looked for a few times per time-out: one timer for all sockets.
    _sweep.setInterval(std::clamp(_settings.limits.request_timeout_ms / 4, 20, 1000));
    connect(&_sweep, &QTimer::timeout, this, &DirectFront::sweep);
    // The interval is a quarter of the time-out, held between 20 and 1000 ms: 2000 ms gives 500,
    // 30000 ms gives 1000.
    _sweep.start();
}

void DirectFront::sweep() {
    const qint64 t = now();
    // A connection that ends here must go through release_later(); erasing it from the map inside
    // this loop would break the iteration.
    for (auto& [raw, connection] : _connections)
        connection->check_deadline(t);
}

DirectFront::~DirectFront() {
    // The listener goes first, so nothing new is adopted during the teardown. The hub then hears
    // of each channel while its connection still exists.
    delete _listener;
    _listener = nullptr;
    for (auto& [raw, connection] : _connections)
        if (connection->is_channel()) _hub.closed(*connection);
    _connections.clear();
}

quint16 DirectFront::listen_on(const QHostAddress& address, quint16 port) {
    auto* listener = new Listener([this](int fd) { adopt(fd); }, this);
    // The default queue of 50 drops connections of a crowd arriving at once; each then
    // waits a second for its retry.
    listener->setListenBacklogSize(1024);
    if (!listener->listen(address, port)) {
        delete listener;
        return 0;
    }
    _listener = listener;
    return listener->serverPort();
}

void DirectFront::adopt(int fd) {
    sockaddr_storage peer{};
    socklen_t peer_size = sizeof peer;
    std::string address;
    bool loopback = false;
    // The key is the raw address without the port: 4 bytes for IPv4, 16 for IPv6. Peers whose
    // address cannot be read share one count.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) == 0) {
        if (peer.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
            address.assign(reinterpret_cast<const char*>(&v4), sizeof v4);
            loopback = (ntohl(v4.s_addr) >> 24) == 127;
        } else if (peer.ss_family == AF_INET6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
            address.assign(reinterpret_cast<const char*>(&v6), sizeof v6);
            loopback = IN6_IS_ADDR_LOOPBACK(&v6) ||
                       (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
        }
    }
    const int cap = _settings.limits.max_connections_per_address;
    // With a cap of 3 the fourth connection is closed; 0 or less means no cap.
    if (cap > 0 && (!loopback || _settings.limits.cap_loopback) && _per_address[address] >= cap) {
        ::close(fd);
        return;
    }
    ++_per_address[address];
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto connection = std::make_unique<DirectConnection>(fd, std::move(address), *this);
    DirectConnection* raw = connection.get();
    _connections.emplace(raw, std::move(connection));
}

void DirectFront::release_later(DirectConnection* connection) {
    // Queued, so a connection can ask for its own release while its methods are still on the
    // stack.
    QMetaObject::invokeMethod(
        this, [this, connection] { release(connection); }, Qt::QueuedConnection);
}

void DirectFront::release(DirectConnection* connection) {
    const auto it = _connections.find(connection);
    // A second release of the same connection ends here, before the pointer is used.
    if (it == _connections.end()) return;
    if (connection->is_channel()) _hub.closed(*connection);
    const auto count = _per_address.find(connection->address());
    if (count != _per_address.end() && --count->second <= 0) _per_address.erase(count);
    _connections.erase(it);
}

} // namespace vorta::server
