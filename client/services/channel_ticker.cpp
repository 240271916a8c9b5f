#include "client/services/channel_ticker.h"

#include "client/services/network_client.h"

#include <utility>

namespace vorta::services {

ChannelTicker::ChannelTicker(NetworkClient& net, QObject* parent) : QObject(parent), _net(net) {
    connect(&_timer, &QTimer::timeout, this, &ChannelTicker::tick);
}

ChannelTicker::~ChannelTicker() {
    stop();
}

void ChannelTicker::start(int interval_ms) {
    _since_last.start();
    _timer.start(interval_ms);
    // News of a burst of frames comes once per frame; one tick after the burst reads
    // them all.
    _net.channel().transport().on_news = [this] {
        if (std::exchange(_news_pending, true)) return;
        QTimer::singleShot(0, this, [this] {
            _news_pending = false;
            if (is_running()) tick();
        });
    };
}

void ChannelTicker::stop() {
    _timer.stop();
    _net.channel().transport().on_news = nullptr;
}

void ChannelTicker::tick() {
    const double seconds = static_cast<double>(_since_last.restart()) / 1000.0;
    _net.update(seconds);
}

} // namespace vorta::services
