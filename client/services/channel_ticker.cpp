#include "services/channel_ticker.h"

#include "services/network_client.h"

namespace vorta::online {

ChannelTicker::ChannelTicker(NetworkClient& net, QObject* parent) : QObject(parent), _net(net) {
    connect(&_timer, &QTimer::timeout, this, &ChannelTicker::tick);
}

void ChannelTicker::start(int interval_ms) {
    _since_last.start();
    _timer.start(interval_ms);
}

void ChannelTicker::tick() {
    const double seconds = static_cast<double>(_since_last.restart()) / 1000.0;
    _net.update(seconds);
}

} // namespace vorta::online
