#include "screen_clock.h"

#include <QTimer>
#include <cmath>

namespace vorta {

namespace {

class QtTimer final : public ClockTimer {
public:
    QtTimer(double seconds, bool repeat, std::function<void()> fire) : _fire(std::move(fire)) {
        _timer.setSingleShot(!repeat);
        // Coarse timers may fire a little early or late; none of these intervals is
        // sensitive to that, and they let the system batch wake-ups.
        _timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            if (_fire) _fire();
        });
        _timer.start(int(std::lround(seconds * 1000.0)));
    }

private:
    QTimer _timer;
    std::function<void()> _fire;
};

} // namespace

std::unique_ptr<ClockTimer> QtScreenClock::start(double seconds, bool repeat,
                                                 std::function<void()> fire) {
    return std::make_unique<QtTimer>(seconds, repeat, std::move(fire));
}

} // namespace vorta
