// The epoll event loop keeps the promises of Qt's own: timers fire as often as asked and never
// after they are stopped, socket notifiers fire on readiness and hang-up and not while
// disabled, posted events from another thread wake it, and a nested loop can be left.

#include "server_test_main.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QTimer>
#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vorta::server;

class TestServerEventLoop : public QObject {
    Q_OBJECT
private slots:
    void runs_on_epoll();
    void timers_fire_as_asked();
    void stopped_timers_stay_silent();
    void socket_notifiers_follow_readiness();
    void descriptors_epoll_refuses_are_always_ready();
    void other_threads_wake_it();
    void nested_loop_can_be_left();
};

void TestServerEventLoop::runs_on_epoll() {
    QVERIFY(qobject_cast<EpollDispatcher*>(QAbstractEventDispatcher::instance()));
}

void TestServerEventLoop::timers_fire_as_asked() {
    int once = 0, repeating = 0, zero = 0;
    QTimer::singleShot(5, this, [&] { ++once; });
    QTimer every;
    every.setInterval(2);
    connect(&every, &QTimer::timeout, this, [&] { ++repeating; });
    every.start();
    QTimer idle; // a zero timer runs at every turn of the loop
    connect(&idle, &QTimer::timeout, this, [&] { ++zero; });
    idle.start(0);
    QTRY_VERIFY(repeating >= 5 && once == 1 && zero >= 5);
    const int remaining = QAbstractEventDispatcher::instance()->remainingTime(every.timerId());
    QVERIFY(remaining >= 0 && remaining <= 2);
    every.stop();
    idle.stop();
    QCOMPARE(once, 1);
    // a timer restarted from its own slot goes on
    int again = 0;
    QTimer self;
    self.setSingleShot(true);
    connect(&self, &QTimer::timeout, this, [&] {
        if (++again < 3) self.start(1);
    });
    self.start(1);
    QTRY_COMPARE(again, 3);
}

void TestServerEventLoop::stopped_timers_stay_silent() {
    int victim_fired = 0, stopped_fired = 0;
    QTimer killer, victim, stopped;
    killer.setSingleShot(true);
    connect(&killer, &QTimer::timeout, this, [&] { victim.stop(); });
    connect(&victim, &QTimer::timeout, this, [&] { ++victim_fired; });
    connect(&stopped, &QTimer::timeout, this, [&] { ++stopped_fired; });
    killer.start(1);
    victim.start(2);
    stopped.start(1);
    stopped.stop();
    // both are overdue when the loop next looks; the earlier one stops the other in that turn
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bool done = false;
    QTimer::singleShot(10, this, [&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(victim_fired, 0);
    QCOMPARE(stopped_fired, 0);
}

void TestServerEventLoop::socket_notifiers_follow_readiness() {
    int fds[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    int reads = 0;
    QSocketNotifier reader(fds[0], QSocketNotifier::Read);
    connect(&reader, &QSocketNotifier::activated, this, [&] {
        char buf[64];
        if (::read(fds[0], buf, sizeof buf) >= 0) ++reads;
    });
    int writable = 0;
    QSocketNotifier writer(fds[1], QSocketNotifier::Write);
    connect(&writer, &QSocketNotifier::activated, this, [&] {
        ++writable;
        writer.setEnabled(false); // writable at once, and only asked for once
    });
    QTRY_COMPARE(writable, 1);
    QCOMPARE(reads, 0);
    QCOMPARE(::write(fds[1], "x", 1), 1);
    QTRY_COMPARE(reads, 1);
    // disabled, it stays silent though data waits; enabled again, it fires
    reader.setEnabled(false);
    QCOMPARE(::write(fds[1], "y", 1), 1);
    bool done = false;
    QTimer::singleShot(10, this, [&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(reads, 1);
    reader.setEnabled(true);
    QTRY_COMPARE(reads, 2);
    // the other end going away wakes the reader (its read then returns 0)
    ::close(fds[1]);
    QTRY_VERIFY(reads >= 3);
    reader.setEnabled(false);
    ::close(fds[0]);
    QCOMPARE(writable, 1);
}

// epoll refuses regular files, which poll calls always ready; a notifier on one must not
// go silent for good.
void TestServerEventLoop::descriptors_epoll_refuses_are_always_ready() {
    QTemporaryFile file;
    QVERIFY(file.open());
    int reads = 0;
    QSocketNotifier notifier(file.handle(), QSocketNotifier::Read);
    connect(&notifier, &QSocketNotifier::activated, this, [&] { ++reads; });
    QTRY_VERIFY(reads >= 2);
    notifier.setEnabled(false);
    const int seen = reads;
    bool done = false;
    QTimer::singleShot(10, this, [&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(reads, seen);
}

void TestServerEventLoop::other_threads_wake_it() {
    bool arrived = false;
    std::thread other([&] {
        QMetaObject::invokeMethod(
            this, [&] { arrived = true; }, Qt::QueuedConnection);
    });
    other.join();
    QTRY_VERIFY(arrived);
}

void TestServerEventLoop::nested_loop_can_be_left() {
    QEventLoop loop;
    QTimer::singleShot(1, &loop, [&] { loop.exit(7); });
    QCOMPARE(loop.exec(), 7);
    // and a quit posted before the loop runs is not lost either
    QEventLoop second;
    QMetaObject::invokeMethod(
        &second, [&] { second.quit(); }, Qt::QueuedConnection);
    QCOMPARE(second.exec(), 0);
}

VORTA_SERVER_TEST_MAIN(TestServerEventLoop)
#include "test_server_event_loop.moc"
