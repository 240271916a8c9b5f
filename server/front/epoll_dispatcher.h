#pragma once
// The server's event loop on Linux's epoll. Qt's own Unix loop asks the kernel about every
// open socket on every turn (poll); epoll answers with the sockets that are ready and
// nothing else. Measured with tools/load (--loops epoll,qt, 2,000 channel sockets, 500
// changes a second, 15 cores, a quiet machine): server CPU per push 118 µs on this loop
// against 186 µs on Qt's, and 48 against 52 µs per table-list request. Should a later Qt
// close that gap, this goes.
// Timers are kept here as Qt's loop keeps them: due times on a monotonic clock in
// milliseconds, a timer never entered again while its own event runs. A descriptor epoll
// refuses (a regular file) is ready always, as poll has it; any other refusal is logged.

#include <QAbstractEventDispatcher>
#include <QAtomicInt>
#include <QElapsedTimer>
#include <set>
#include <unordered_map>

namespace vorta::server {

class EpollDispatcher final : public QAbstractEventDispatcher {
    Q_OBJECT
public:
    explicit EpollDispatcher(QObject* parent = nullptr);
    ~EpollDispatcher() override;
    // False when the kernel refused an epoll instance; use Qt's own loop then.
    bool is_valid() const { return _epoll >= 0 && _wake >= 0; }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier* notifier) override;
    void unregisterSocketNotifier(QSocketNotifier* notifier) override;
    void registerTimer(int timer_id, qint64 interval, Qt::TimerType type, QObject* object) override;
    bool unregisterTimer(int timer_id) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timer_id) override;
    void wakeUp() override;
    void interrupt() override;

private:
    struct Watch {
        QSocketNotifier* notifiers[3] = {}; // by QSocketNotifier::Type: read, write, exception
        quint64 generation = 0;             // changes whenever the fd is watched anew
        unsigned interest = 0;              // the events epoll watches for now
        bool always_ready = false;          // refused by epoll (a regular file): ready always
    };
    struct Timer {
        qint64 interval = 0;
        Qt::TimerType type = Qt::CoarseTimer;
        QObject* object = nullptr;
        qint64 due = 0;
        bool running = false; // its event is being delivered; out of the queue meanwhile
    };

    void update_interest(int fd, Watch& watch);
    int wait_timeout_ms() const;
    struct Ready {
        int fd;
        unsigned events;
        quint64 generation;
    };
    int activate_sockets(const Ready* ready, int count);
    int activate_timers();
    qint64 now() const { return _clock.elapsed(); }

    int _epoll = -1;
    int _wake = -1; // eventfd that wakeUp() writes to
    QAtomicInt _interrupted;
    QElapsedTimer _clock;
    quint64 _next_generation = 1;
    std::unordered_map<int, Watch> _watches;
    std::set<int> _always_ready; // watched descriptors that epoll refused
    // Every connection has its timers; the loop looks only at the front of the queue.
    std::unordered_map<int, Timer> _timers;
    std::set<std::pair<qint64, int>> _queue; // (due, timer id) of the timers not running
};

// Called before the QCoreApplication is made: its main thread then runs on an
// EpollDispatcher. False (and Qt's own loop) when epoll cannot be had.
bool use_epoll_event_loop();

} // namespace vorta::server
