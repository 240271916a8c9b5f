#pragma once
// Where the online screens get their timers: the lobby's 7.0 s refresh, the notice
// banner's 6.0 s, the table manager's 5.0 s polling. The program runs them on Qt
// timers; a test hands in a clock it moves itself, so no test waits for them.

#include <functional>
#include <memory>

namespace vorta {

// A running timer; destroying the handle stops it, so a timer never outlives the
// screen that holds it.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

class ScreenClock {
public:
    virtual ~ScreenClock() = default;
    // Calls `fire` after `seconds`, and again every `seconds` when `repeat`.
    virtual std::unique_ptr<ClockTimer> start(double seconds, bool repeat,
                                              std::function<void()> fire) = 0;
};

// Qt's timers: what the program uses.
class QtScreenClock final : public ScreenClock {
public:
    std::unique_ptr<ClockTimer> start(double seconds, bool repeat,
                                      std::function<void()> fire) override;
};

} // namespace vorta
