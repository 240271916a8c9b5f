#pragma once
// The process's link to Redis for the messages between the processes of a cluster: one
// channel that every process publishes to and listens on. Both directions run on threads of
// their own, so the event loop never waits for Redis; what arrives is handed to the loop.
// When Redis goes away the link tries again with growing pauses, subscribes anew once it is
// back, says both in the log and reports `connected` again, so that the process can send its
// members what they may have missed meanwhile.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace vorta::server {

struct RedisAddress {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 6379;
};

// "HOST:PORT" or "HOST" (port 6379); empty when it cannot be read.
std::optional<RedisAddress> parse_redis_address(const QString& text);

class RedisLink final : public QObject {
    Q_OBJECT
public:
    RedisLink(RedisAddress address, QByteArray channel, QObject* parent = nullptr);
    ~RedisLink() override;

    void start();
    // Queued for the publishing thread; dropped (and counted) while Redis is away: the
    // members are sent the current documents once it is back.
    void publish(QByteArray message);
    bool is_connected() const { return _subscribed.load(); }
    quint64 published() const { return _published.load(); }
    quint64 dropped() const { return _dropped.load(); }

signals:
    // On the event loop, in the order Redis delivered them; the process's own included.
    void received(const QByteArray& message);
    // Subscribed, at start and after every reconnect.
    void connected();

private:
    void listen_loop();
    void publish_loop();
    // Waits `ms` unless the link is stopping; false when it is.
    bool pause(int ms);

    const RedisAddress _address;
    const QByteArray _channel;
    std::atomic<bool> _stopping{false};
    std::atomic<bool> _subscribed{false};
    std::atomic<quint64> _published{0};
    std::atomic<quint64> _dropped{0};
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<QByteArray> _queue;
    std::thread _listener;
    std::thread _publisher;
};

} // namespace vorta::server
