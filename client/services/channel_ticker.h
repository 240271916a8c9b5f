#pragma once

// The frame tick of the realtime channel while no painted screen drives it: the login
// screen, the lobby and the waiting room are ordinary widgets, but the channel must
// answer pings and read events whatever is shown. Each tick hands Net the real time
// since the last one, so the retry clock counts closed time as it passes.
//
// Besides its interval it ticks as soon as the socket has news, so events are read
// at once and the interval only has to serve the retry clock: an idle program then
// wakes a few times a second rather than sixty.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace vorta::services {

class NetworkClient;

class ChannelTicker : public QObject {
    Q_OBJECT
public:
    // Often enough for the 2.0 s retry clock.
    static constexpr int idle_interval_ms = 500;

    explicit ChannelTicker(NetworkClient& net, QObject* parent = nullptr);
    ~ChannelTicker() override;
    // Ticks every `interval_ms`, and whenever the socket has news, until stopped or
    // destroyed.
    void start(int interval_ms = 16);
    void stop();
    bool is_running() const { return _timer.isActive(); }

private:
    void tick();

    NetworkClient& _net;
    QTimer _timer;
    QElapsedTimer _since_last;
    bool _news_pending = false;
};

} // namespace vorta::services
