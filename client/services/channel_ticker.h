#pragma once

// The frame tick of the realtime channel while no painted screen drives it: the login
// screen, the lobby and the waiting room are ordinary widgets, but the channel must
// answer pings and read events whatever is shown. Each tick hands Net the real time
// since the last one, so the retry clock counts closed time as it passes.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace vorta::online {

class NetworkClient;

class ChannelTicker : public QObject {
    Q_OBJECT
public:
    explicit ChannelTicker(NetworkClient& net, QObject* parent = nullptr);
    // Ticks every `interval_ms` until stopped or destroyed.
    void start(int interval_ms = 16);
    void stop() { _timer.stop(); }
    bool is_running() const { return _timer.isActive(); }

private:
    void tick();

    NetworkClient& _net;
    QTimer _timer;
    QElapsedTimer _since_last;
};

} // namespace vorta::online
