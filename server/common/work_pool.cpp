/*
 * Runs work on a fixed set of threads and its results on the event loop. start() queues work,
 * run() executes it unlocked and queues the function it returns, and the bell has take_back() call
 * that on the loop's thread.
 */
#include "work_pool.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vorta::server {

WorkPool::WorkPool(int threads) : _bell(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    _bell_notifier = std::make_unique<QSocketNotifier>(_bell, QSocketNotifier::Read);
    QObject::connect(_bell_notifier.get(), &QSocketNotifier::activated, [this] {
        eventfd_t rung = 0;
        (void)::eventfd_read(_bell, &rung);
        // Only after the read: a ring swallowed after the swap would leave its result waiting with
        // the flag still set.
        take_back();
    });
    for (int i = 0; i < threads; ++i)
        _threads.emplace_back([this] { run(); });
}

WorkPool::~WorkPool() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    for (std::thread& t : _threads)
        t.join();
    _bell_notifier.reset();
    ::close(_bell);
}

void WorkPool::start(Work work) {
    {
        std::lock_guard lock(_mutex);
        _waiting.push_back(std::move(work));
    }
    _wake.notify_one();
}

void WorkPool::run() {
    ::pthread_setname_np(::pthread_self(), "vorta-work");
    while (true) {
        Work work;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_waiting.empty(); });
            // Work still waiting at stop is dropped.
            if (_stop) return;
            work = std::move(_waiting.front());
            _waiting.pop_front();
        }
        std::function<void()> then = work();
        bool post = false;
        {
            std::lock_guard lock(_mutex);
            _done.push_back(std::move(then));
            // Three results before one take_back() ring once.
            post = !std::exchange(_take_back_posted, true);
        }
        if (post) (void)::eventfd_write(_bell, 1);
    }
}

void WorkPool::take_back() {
    std::deque<std::function<void()>> done;
    {
        std::lock_guard lock(_mutex);
        // Taken under the lock together with the flag, then called unlocked, so they may call
        // start().
        done.swap(_done);
        _take_back_posted = false;
    }
    for (std::function<void()>& then : done)
        then();
}

} // namespace vorta::server
