#pragma once
// A screen clock the test moves by hand: timers fire in order of their due times as
// the clock passes them, and never otherwise.

#include "screen_clock.h"

#include <memory>
#include <vector>

namespace vorta::test {

class ManualClock final : public ScreenClock {
public:
    std::unique_ptr<ClockTimer> start(double seconds, bool repeat,
                                      std::function<void()> fire) override {
        auto e = std::make_shared<Entry>(Entry{_now + seconds, seconds, repeat, std::move(fire)});
        _entries.push_back(e);
        return std::make_unique<Handle>(e);
    }

    // Moves time on by `seconds`, firing every timer that falls due on the way.
    void advance(double seconds) {
        const double target = _now + seconds;
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto& e : _entries)
                if (e->alive && e->due <= target + 1e-9 && (!next || e->due < next->due)) next = e;
            if (!next) break;
            _now = next->due;
            if (next->repeat)
                next->due += next->period;
            else
                next->alive = false;
            next->fire();
        }
        _now = target;
    }

    // Timers running with this period.
    int running(double period) const {
        int n = 0;
        for (const auto& e : _entries)
            if (e->alive && e->period == period) ++n;
        return n;
    }

private:
    struct Entry {
        double due;
        double period;
        bool repeat;
        std::function<void()> fire;
        bool alive = true;
    };
    struct Handle final : ClockTimer {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->alive = false; }
        std::shared_ptr<Entry> entry;
    };
    double _now = 0.0;
    std::vector<std::shared_ptr<Entry>> _entries;
};

} // namespace vorta::test
