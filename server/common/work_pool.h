#pragma once
// Threads that run work handed over from the event loop and hand its results back to it.
// The hand-over both ways goes through a standard mutex, which thread checkers can see.

#include <QSocketNotifier>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorta::server {

class WorkPool {
public:
    // Runs on a worker; the function it returns runs back on the thread that made the pool.
    using Work = std::function<std::function<void()>()>;

    explicit WorkPool(int threads);
    // Waits for the work that runs; results not yet taken back are dropped.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    void start(Work work);
    int threads() const { return static_cast<int>(_threads.size()); }

private:
    void run();
    void take_back();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Work> _waiting;
    std::deque<std::function<void()>> _done;
    bool _take_back_posted = false;
    bool _stop = false;
    // A worker with results rings this descriptor and the event loop takes them back. Nothing
    // passes through Qt's queue, whose hand-over between threads a thread checker cannot see.
    int _bell = -1;
    std::unique_ptr<QSocketNotifier> _bell_notifier;
    std::vector<std::thread> _threads;
};

} // namespace vorta::server
