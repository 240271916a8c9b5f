#include "redis_link.h"

#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <hiredis/hiredis.h>
#include <memory>
#include <poll.h>

namespace vorta::server {

namespace {

constexpr int first_pause_ms = 100;
constexpr int longest_pause_ms = 5000;
// At most this many messages wait for the publishing thread; beyond it Redis is too slow to
// keep up, and a message is dropped rather than grow the queue without end.
constexpr std::size_t queue_limit = 100000;

struct ContextFree {
    void operator()(redisContext* c) const { redisFree(c); }
};
using Context = std::unique_ptr<redisContext, ContextFree>;
struct ReplyFree {
    void operator()(void* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

Context connect_to(const RedisAddress& address) {
    const timeval timeout{1, 0};
    Context c(redisConnectWithTimeout(address.host.toUtf8().constData(), address.port, timeout));
    if (!c || c->err) return {};
    // A Redis that stopped answering (paused, its machine gone) must not hold a thread of
    // this process for longer than a connect may take.
    if (redisSetTimeout(c.get(), timeout) != REDIS_OK) return {};
    return c;
}

QString where(const RedisAddress& a) {
    return a.host + u':' + QString::number(a.port);
}

} // namespace

std::optional<RedisAddress> parse_redis_address(const QString& text) {
    RedisAddress a;
    const qsizetype colon = text.lastIndexOf(u':');
    a.host = colon < 0 ? text : text.left(colon);
    if (colon >= 0) {
        bool ok = false;
        const uint port = text.mid(colon + 1).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) return std::nullopt;
        a.port = static_cast<quint16>(port);
    }
    if (a.host.isEmpty()) return std::nullopt;
    return a;
}

RedisLink::RedisLink(RedisAddress address, QByteArray channel, QObject* parent)
    : QObject(parent), _address(std::move(address)), _channel(std::move(channel)) {}

RedisLink::~RedisLink() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_listener.joinable()) _listener.join();
    if (_publisher.joinable()) _publisher.join();
}

void RedisLink::start() {
    if (_listener.joinable()) return;
    _listener = std::thread([this] { listen_loop(); });
    _publisher = std::thread([this] { publish_loop(); });
}

void RedisLink::publish(QByteArray message) {
    {
        std::lock_guard lock(_mutex);
        if (!_subscribed || _queue.size() >= queue_limit) {
            ++_dropped;
            return;
        }
        _queue.push_back(std::move(message));
    }
    _wake.notify_one();
}

bool RedisLink::pause(int ms) {
    std::unique_lock lock(_mutex);
    return !_wake.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return _stopping.load(); });
}

void RedisLink::listen_loop() {
    int wait_ms = first_pause_ms;
    bool said_away = false;
    while (!_stopping) {
        Context c = connect_to(_address);
        Reply subscribed;
        if (c)
            subscribed.reset(
                static_cast<redisReply*>(redisCommand(c.get(), "SUBSCRIBE %b", _channel.constData(),
                                                      static_cast<size_t>(_channel.size()))));
        if (!subscribed || subscribed->type == REDIS_REPLY_ERROR) {
            if (!said_away) {
                qWarning("vorta-server: redis at %s cannot be reached; trying again",
                         qPrintable(where(_address)));
                said_away = true;
            }
            if (!pause(wait_ms)) return;
            wait_ms = std::min(wait_ms * 2, longest_pause_ms);
            continue;
        }
        wait_ms = first_pause_ms;
        said_away = false;
        _subscribed = true;
        qInfo("vorta-server: redis at %s subscribed", qPrintable(where(_address)));
        QMetaObject::invokeMethod(
            this, [this] { emit connected(); }, Qt::QueuedConnection);
        while (!_stopping) {
            // Replies already read come first; the socket is asked only when none is left.
            void* raw = nullptr;
            if (redisGetReplyFromReader(c.get(), &raw) != REDIS_OK) break;
            if (!raw) {
                pollfd p{c->fd, POLLIN, 0};
                const int ready = ::poll(&p, 1, 200);
                if (ready < 0 && errno != EINTR) break;
                if (ready <= 0) continue;
                if (redisBufferRead(c.get()) != REDIS_OK) break;
                continue;
            }
            const Reply r(static_cast<redisReply*>(raw));
            // ["message", channel, payload]
            if (r->type == REDIS_REPLY_ARRAY && r->elements == 3 &&
                r->element[2]->type == REDIS_REPLY_STRING) {
                QByteArray message(r->element[2]->str, static_cast<qsizetype>(r->element[2]->len));
                QMetaObject::invokeMethod(
                    this, [this, m = std::move(message)] { emit received(m); },
                    Qt::QueuedConnection);
            }
        }
        _subscribed = false;
        if (!_stopping)
            qWarning("vorta-server: redis at %s went away; pushes reach this process's members "
                     "only until it is back",
                     qPrintable(where(_address)));
        said_away = true;
    }
}

void RedisLink::publish_loop() {
    Context c;
    int wait_ms = first_pause_ms;
    while (true) {
        QByteArray message;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            // What was published before the stop still goes out: a process that stops tells
            // the others so as its last word.
            if (_stopping && _queue.empty()) return;
            message = std::move(_queue.front());
            _queue.pop_front();
        }
        // A connection that broke while nothing was published shows it only now: the message
        // is tried once more on a new one.
        bool sent = false;
        for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
            if (!c) c = connect_to(_address);
            const Reply r(c ? static_cast<redisReply*>(redisCommand(
                                  c.get(), "PUBLISH %b %b", _channel.constData(),
                                  static_cast<size_t>(_channel.size()), message.constData(),
                                  static_cast<size_t>(message.size())))
                            : nullptr);
            sent = r && r->type != REDIS_REPLY_ERROR;
            if (!sent) c.reset();
        }
        if (sent) {
            ++_published;
            wait_ms = first_pause_ms;
            continue;
        }
        // Lost with the connection; the listener notices too and the members are sent the
        // current documents once Redis is back.
        ++_dropped;
        if (!pause(wait_ms)) return;
        wait_ms = std::min(wait_ms * 2, longest_pause_ms);
    }
}

} // namespace vorta::server
