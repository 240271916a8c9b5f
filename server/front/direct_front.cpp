#include "direct_front.h"

#include "server/common/stage_trace.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorta::server {

namespace {

// A crowd arriving at once is taken in bursts of this many, so that the loop moves on between.
constexpr int accepts_per_turn = 64;
// When neither room nor a refusal could be made, accepting waits this long before it tries again.
constexpr int accept_retry_ms = 100;

int open_reserve() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

} // namespace

DirectFront::DirectFront(Api& api, RealtimeHub& hub, const FrontSettings& settings, QObject* parent)
    : QObject(parent), _api(api), _hub(hub), _settings(settings),
      _writers(settings.limits.socket_writers, *this, [this](std::weak_ptr<Outbox> box) {
          // Called on the writer's thread; the connection is ended on the loop's.
          QMetaObject::invokeMethod(
              this, [this, box = std::move(box)] { end_broken(box); }, Qt::QueuedConnection);
      }) {
    _clock.start();
    // Overdue requests are looked for a few times per time-out: one timer for all sockets.
    _sweep.setInterval(std::clamp(_settings.limits.request_timeout_ms / 4, 20, 1000));
    connect(&_sweep, &QTimer::timeout, this, &DirectFront::sweep);
    _sweep.start();
}

void DirectFront::sweep() {
    const qint64 t = now();
    while (!_deadlines.empty() && _deadlines.begin()->first <= t)
        _deadlines.begin()->second->deadline_passed(); // leaves the set
}

void DirectFront::file_deadline(DirectConnection* connection, qint64 was, qint64 now_due) {
    if (was == now_due) return;
    if (was > 0) _deadlines.erase({was, connection});
    if (now_due > 0) _deadlines.emplace(now_due, connection);
}

void DirectFront::end_broken(const std::weak_ptr<Outbox>& box) {
    const std::shared_ptr<Outbox> broken = box.lock();
    if (!broken) return;
    for (auto& [raw, connection] : _connections)
        if (connection->_box == broken) {
            connection->end();
            return;
        }
}

DirectFront::~DirectFront() {
    _accepting.reset();
    if (_listen_fd >= 0) ::close(_listen_fd);
    if (_reserve_fd >= 0) ::close(_reserve_fd);
    for (auto& [raw, connection] : _connections)
        if (connection->is_channel()) _hub.closed(*connection);
    _connections.clear();
}

quint16 DirectFront::listen_on(const QHostAddress& address, quint16 port) {
    if (!_writers.started()) {
        qWarning("vorta-server: the threads that write to the sockets could not be started");
        return 0;
    }
    sockaddr_storage where{};
    socklen_t where_size = 0;
    const bool v4 = address.protocol() == QAbstractSocket::IPv4Protocol;
    if (v4) {
        auto& in = reinterpret_cast<sockaddr_in&>(where);
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        in.sin_addr.s_addr = htonl(address.toIPv4Address());
        where_size = sizeof in;
    } else {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(where);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6.sin6_addr, bytes.c, sizeof bytes.c);
        where_size = sizeof in6;
    }
    const int fd = ::socket(v4 ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The kernel begins to time incoming bytes a moment after the first socket asks for it.
    if (stage_trace::enabled()) ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    if (!v4) {
        // Only the address that means both families listens on IPv4 too.
        const int v6_only = address == QHostAddress::Any ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6_only, sizeof v6_only);
    }
    socklen_t bound_size = sizeof where;
    // A short queue (Qt's default is 50) drops connections of a crowd arriving at once; each
    // then waits a second for its retry.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&where), where_size) != 0 ||
        ::listen(fd, 1024) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &bound_size) != 0) {
        ::close(fd);
        return 0;
    }
    _listen_fd = fd;
    _reserve_fd = open_reserve();
    _accepting = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(_accepting.get(), &QSocketNotifier::activated, this, [this] { accept_waiting(); });
    return ntohs(v4 ? reinterpret_cast<sockaddr_in&>(where).sin_port
                    : reinterpret_cast<sockaddr_in6&>(where).sin6_port);
}

void DirectFront::accept_waiting() {
    for (int i = 0; i < accepts_per_turn; ++i) {
        const int fd = ::accept4(_listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            adopt(fd);
            continue;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) return;
        const bool out_of_descriptors = error == EMFILE || error == ENFILE;
        if (out_of_descriptors && make_room()) continue;
        if (out_of_descriptors || error == ENOBUFS || error == ENOMEM) {
            // The connection stays in the queue and the listening socket stays ready: left so,
            // the loop would spin on it at full speed.
            _accepting->setEnabled(false);
            QTimer::singleShot(accept_retry_ms, this, [this] { _accepting->setEnabled(true); });
            return;
        }
        // Anything else is the one connection that failed on its way in (Linux hands on its
        // network errors): the next is taken.
    }
}

bool DirectFront::make_room() {
    // The connection that has waited longest for a request gives its place to the newcomer:
    // idle connections, which anybody can open by the thousand, then cannot lock everybody out.
    DirectConnection* oldest = nullptr;
    for (const auto& [due, connection] : _deadlines)
        if (connection->waits_for_request()) {
            oldest = connection;
            break;
        }
    if (oldest) {
        release(oldest); // its descriptor is closed now, for the accept that follows
        return true;
    }
    // None to give up: the newcomer is accepted through the reserve and closed at once, so that
    // it hears so instead of waiting in the queue.
    if (_reserve_fd < 0) return false;
    ::close(_reserve_fd);
    const int fd = ::accept4(_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) ::close(fd);
    _reserve_fd = open_reserve();
    return fd >= 0;
}

void DirectFront::adopt(int fd) {
    sockaddr_storage peer{};
    socklen_t peer_size = sizeof peer;
    std::string address;
    bool loopback = false;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) == 0) {
        if (peer.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
            address.assign(reinterpret_cast<const char*>(&v4), sizeof v4);
            loopback = (ntohl(v4.s_addr) >> 24) == 127;
        } else if (peer.ss_family == AF_INET6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
            address.assign(reinterpret_cast<const char*>(&v6), sizeof v6);
            loopback =
                IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
        }
    }
    const int cap = _settings.limits.max_connections_per_address;
    if (cap > 0 && (!loopback || _settings.limits.cap_loopback) && _per_address[address] >= cap) {
        ::close(fd);
        return;
    }
    ++_per_address[address];
    auto connection = std::make_unique<DirectConnection>(fd, std::move(address), *this);
    DirectConnection* raw = connection.get();
    _connections.emplace(raw, std::move(connection));
}

void DirectFront::release_later(DirectConnection* connection) {
    QMetaObject::invokeMethod(
        this, [this, connection] { release(connection); }, Qt::QueuedConnection);
}

void DirectFront::release(DirectConnection* connection) {
    const auto it = _connections.find(connection);
    if (it == _connections.end()) return;
    if (connection->is_channel()) _hub.closed(*connection);
    const auto count = _per_address.find(connection->address());
    if (count != _per_address.end() && --count->second <= 0) _per_address.erase(count);
    _connections.erase(it);
}

} // namespace vorta::server
