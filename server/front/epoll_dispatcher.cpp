#include "epoll_dispatcher.h"

#include "server/common/stage_trace.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace vorta::server {

namespace {

constexpr int max_events = 256;

unsigned events_for(const QSocketNotifier* const notifiers[3]) {
    unsigned e = 0;
    if (notifiers[QSocketNotifier::Read]) e |= EPOLLIN | EPOLLRDHUP;
    if (notifiers[QSocketNotifier::Write]) e |= EPOLLOUT;
    if (notifiers[QSocketNotifier::Exception]) e |= EPOLLPRI;
    return e;
}

// Which notifiers a readiness wakes: a hang-up or an error is news for readers and writers
// alike, as with poll.
bool wakes(QSocketNotifier::Type type, unsigned events) {
    switch (type) {
    case QSocketNotifier::Read:
        return events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP);
    case QSocketNotifier::Write:
        return events & (EPOLLOUT | EPOLLHUP | EPOLLERR);
    case QSocketNotifier::Exception:
        return events & EPOLLPRI;
    }
    return false;
}

} // namespace

EpollDispatcher::EpollDispatcher(QObject* parent) : QAbstractEventDispatcher(parent) {
    _clock.start();
    _epoll = epoll_create1(EPOLL_CLOEXEC);
    _wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (_epoll >= 0 && _wake >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = _wake;
        if (epoll_ctl(_epoll, EPOLL_CTL_ADD, _wake, &ev) != 0) {
            ::close(_wake);
            _wake = -1;
        }
    }
}

EpollDispatcher::~EpollDispatcher() {
    if (_wake >= 0) ::close(_wake);
    if (_epoll >= 0) ::close(_epoll);
}

void EpollDispatcher::update_interest(int fd, Watch& watch) {
    const unsigned wanted = events_for(watch.notifiers);
    if (wanted == watch.interest && !watch.always_ready) return;
    epoll_event ev{};
    ev.events = wanted;
    ev.data.fd = fd;
    if (watch.always_ready) {
        // Never in the epoll set; it stays ready for as long as anything watches it.
        if (wanted == 0) _always_ready.erase(fd);
        watch.interest = wanted;
        return;
    }
    int op = wanted == 0 ? EPOLL_CTL_DEL : watch.interest == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    int done = epoll_ctl(_epoll, op, fd, &ev);
    if (done != 0 && op == EPOLL_CTL_MOD && errno == ENOENT) {
        // The descriptor was closed and its number given out again while watched: the new
        // one was never in the set.
        op = EPOLL_CTL_ADD;
        done = epoll_ctl(_epoll, op, fd, &ev);
    }
    if (done != 0) {
        if (op == EPOLL_CTL_DEL && (errno == EBADF || errno == ENOENT)) {
            // Closed before its notifier went: the kernel has dropped it from the set already.
        } else if (op == EPOLL_CTL_ADD && errno == EPERM) {
            // A regular file or the like, which epoll refuses and poll calls always ready:
            // so it is here too, as under Qt's own loop.
            watch.always_ready = true;
            _always_ready.insert(fd);
        } else {
            qWarning("vorta-server: the event loop cannot watch descriptor %d: %s", fd,
                     strerror(errno));
            if (op == EPOLL_CTL_ADD) return; // not watched: asked again at the next change
        }
    }
    watch.interest = wanted;
}

void EpollDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
    const int fd = static_cast<int>(notifier->socket());
    auto [it, fresh] = _watches.try_emplace(fd);
    if (fresh) it->second.generation = _next_generation++;
    it->second.notifiers[notifier->type()] = notifier;
    update_interest(fd, it->second);
}

void EpollDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
    const int fd = static_cast<int>(notifier->socket());
    const auto it = _watches.find(fd);
    if (it == _watches.end() || it->second.notifiers[notifier->type()] != notifier) return;
    it->second.notifiers[notifier->type()] = nullptr;
    update_interest(fd, it->second);
    if (it->second.interest == 0) {
        _always_ready.erase(fd);
        _watches.erase(it);
    }
}

void EpollDispatcher::registerTimer(int timer_id, qint64 interval, Qt::TimerType type,
                                    QObject* object) {
    unregisterTimer(timer_id);
    const qint64 due = now() + interval;
    _timers[timer_id] = Timer{interval, type, object, due, false};
    _queue.emplace(due, timer_id);
}

bool EpollDispatcher::unregisterTimer(int timer_id) {
    const auto it = _timers.find(timer_id);
    if (it == _timers.end()) return false;
    if (!it->second.running) _queue.erase({it->second.due, timer_id});
    _timers.erase(it);
    return true;
}

bool EpollDispatcher::unregisterTimers(QObject* object) {
    std::vector<int> ids;
    for (const auto& [id, t] : _timers)
        if (t.object == object) ids.push_back(id);
    for (int id : ids)
        unregisterTimer(id);
    return !ids.empty();
}

QList<QAbstractEventDispatcher::TimerInfo>
EpollDispatcher::registeredTimers(QObject* object) const {
    QList<TimerInfo> out;
    for (const auto& [id, t] : _timers)
        if (t.object == object)
            out.append(
                TimerInfo(id, static_cast<int>(std::min<qint64>(t.interval, INT_MAX)), t.type));
    return out;
}

int EpollDispatcher::remainingTime(int timer_id) {
    const auto it = _timers.find(timer_id);
    if (it == _timers.end()) return -1;
    return static_cast<int>(std::clamp<qint64>(it->second.due - now(), 0, INT_MAX));
}

void EpollDispatcher::wakeUp() {
    const quint64 one = 1;
    // A full counter already wakes the loop; nothing else can go wrong here.
    [[maybe_unused]] const auto written = ::write(_wake, &one, sizeof one);
}

void EpollDispatcher::interrupt() {
    _interrupted.storeRelaxed(1);
    wakeUp();
}

int EpollDispatcher::wait_timeout_ms() const {
    if (!_always_ready.empty()) return 0;
    if (_queue.empty()) return -1;
    return static_cast<int>(std::clamp<qint64>(_queue.begin()->first - now(), 0, INT_MAX));
}

int EpollDispatcher::activate_sockets(const Ready* ready, int count) {
    int activated = 0;
    for (int i = 0; i < count; ++i) {
        for (int type = 0; type < 3; ++type) {
            // Every delivery may change the watches: look again each time.
            const auto it = _watches.find(ready[i].fd);
            if (it == _watches.end() || it->second.generation != ready[i].generation) break;
            QSocketNotifier* n = it->second.notifiers[type];
            if (!n || !wakes(static_cast<QSocketNotifier::Type>(type), ready[i].events)) continue;
            QEvent event(QEvent::SockAct);
            QCoreApplication::sendEvent(n, &event);
            ++activated;
        }
    }
    return activated;
}

int EpollDispatcher::activate_timers() {
    const qint64 t = now();
    // The timers due now, earliest first; one that falls due again while these run (a zero
    // timer) waits for the next turn.
    std::vector<int> due;
    for (auto q = _queue.begin(); q != _queue.end() && q->first <= t; ++q)
        due.push_back(q->second);
    int activated = 0;
    for (int id : due) {
        auto it = _timers.find(id);
        if (it == _timers.end() || it->second.running || it->second.due > t) continue;
        Timer& timer = it->second;
        _queue.erase({timer.due, id});
        // The next time from the one planned, so that a late turn does not shift the rhythm;
        // a timer that fell far behind starts over from now.
        timer.due += std::max<qint64>(timer.interval, 1);
        if (timer.due <= t) timer.due = t + timer.interval;
        timer.running = true;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(timer.object, &event);
        ++activated;
        // The event may have stopped, restarted or replaced the timer.
        it = _timers.find(id);
        if (it != _timers.end() && it->second.running) {
            it->second.running = false;
            _queue.emplace(it->second.due, id);
        }
    }
    return activated;
}

bool EpollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
    emit awake();
    QCoreApplication::sendPostedEvents();
    if (_interrupted.fetchAndStoreRelaxed(0)) return false;
    const bool may_wait = flags & QEventLoop::WaitForMoreEvents;
    const bool with_timers = !(flags & QEventLoop::X11ExcludeTimers);
    int timeout = 0;
    if (may_wait) {
        emit aboutToBlock();
        timeout = with_timers ? wait_timeout_ms() : -1;
    }
    epoll_event events[max_events];
    int n = epoll_wait(_epoll, events, max_events, timeout);
    if (n < 0) n = 0; // EINTR: a signal; the caller turns the loop again
    if (may_wait) emit awake();
    if (n > 0) stage_trace::loop_woke();
    Ready ready[max_events];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == _wake) {
            quint64 value = 0;
            [[maybe_unused]] const auto drained = ::read(_wake, &value, sizeof value);
            continue;
        }
        const auto it = _watches.find(fd);
        if (it != _watches.end()) ready[count++] = {fd, events[i].events, it->second.generation};
    }
    std::vector<Ready> always;
    for (const int fd : _always_ready)
        always.push_back({fd, unsigned(EPOLLIN | EPOLLOUT), _watches.at(fd).generation});
    int activated = 0;
    if (!(flags & QEventLoop::ExcludeSocketNotifiers)) {
        activated += activate_sockets(ready, count);
        activated += activate_sockets(always.data(), static_cast<int>(always.size()));
    }
    if (with_timers) activated += activate_timers();
    return activated > 0;
}

bool use_epoll_event_loop() {
    auto* loop = new EpollDispatcher;
    if (!loop->is_valid()) {
        delete loop;
        return false;
    }
    QCoreApplication::setEventDispatcher(loop); // the application takes it over
    return true;
}

} // namespace vorta::server
