#pragma once
// Writer threads for the channel's sockets. A change goes out to every member of a room, and
// the kernel's work for those writes (on loopback the delivery to the reader as well) is most
// of what a change costs; done on the loop's thread, it held up every request behind it. Once
// a socket is upgraded its frames go to an Outbox on one writer thread: the loop queues them
// and goes on, the writer hands them to the kernel in the order queued, keeps what the kernel
// cannot take yet and sends it when the socket can take more.
// The outbox owns the descriptor from then on and closes it when neither the connection nor
// its writer holds the outbox any longer, so that the number is not given to a new socket
// while a write to the old one may still be under way.

#include <QByteArray>
#include <QMetaObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <sys/types.h>
#include <thread>
#include <unordered_map>
#include <vector>

class QObject;
struct iovec;

namespace vorta::server {

// Output a socket may have waiting beyond what the kernel holds. A reader that falls this
// far behind is cut off; it reconnects and takes the state anew like any client.
inline constexpr qsizetype max_unsent_bytes = 1024 * 1024;

// Appends to `out` what the kernel left of one write of `parts` after taking its first
// `sent` bytes, from the first byte it did not take.
void keep_unsent(QByteArray& out, std::span<const iovec> parts, size_t sent);

// Hands `parts` to the kernel without waiting for room: the bytes it took (0 when its buffer
// is full), or -1 when the socket refuses the write for good.
ssize_t send_now(int fd, std::span<const iovec> parts);

class SocketWriter;
class SocketWriters;

class Outbox {
public:
    Outbox(int fd, SocketWriter& writer);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // The loop's side. Frames of one opcode, each written with its head, in this order and
    // after everything queued before.
    void send(quint8 opcode, std::span<const QByteArray* const> payloads);
    // Bytes that go out as they are (what an earlier write on the loop left unsent).
    void send_raw(const QByteArray& bytes);
    // Nothing more is queued: what is queued goes to the kernel if it takes it at once, the
    // rest is dropped, and the descriptor closes when the writer lets go.
    void close();
    // A write failed or the reader fell too far behind; the connection should end.
    bool broken() const { return _broken.load(std::memory_order_relaxed); }

private:
    friend class SocketWriter;
    struct Piece {
        char head[10];
        quint8 head_size = 0;
        QByteArray payload;
    };
    void queue(std::vector<Piece>&& pieces);
    // With the mutex held, on either thread. False when the socket refused the write for
    // good or the reader is too far behind.
    bool write_pieces(std::vector<Piece>& pieces);
    bool flush();

    const int _fd;
    SocketWriter& _writer;
    std::weak_ptr<Outbox> _self;
    std::atomic<bool> _broken{false};
    // Shared between the loop and the writer.
    std::mutex _mutex;
    std::vector<Piece> _queued;
    bool _scheduled = false; // on the writer's list of outboxes with work
    bool _closed = false;
    QByteArray _unsent; // what the kernel has not taken yet
    qsizetype _unsent_at = 0;
    bool _done = false; // closed or broken: nothing more is written
    // The writer's own.
    bool _watched = false;  // in the writer's epoll set, waiting to be writable
    bool _reported = false; // the connection has been told that the socket broke
};

class SocketWriter {
public:
    // `on_broken` is called on the writer's thread for an outbox that broke.
    SocketWriter(SocketWriters& group, std::function<void(std::weak_ptr<Outbox>)> on_broken);
    ~SocketWriter();
    SocketWriter(const SocketWriter&) = delete;
    SocketWriter& operator=(const SocketWriter&) = delete;

    std::shared_ptr<Outbox> open(int fd);
    // False when the system refused the writer its epoll set, its bell or its thread.
    bool started() const { return _thread.joinable(); }

private:
    friend class Outbox;
    friend class SocketWriters;
    void schedule(std::shared_ptr<Outbox> box);
    void wake();
    void run();
    void write_queued(const std::shared_ptr<Outbox>& box);
    void flush(const std::shared_ptr<Outbox>& box);
    void watch(const std::shared_ptr<Outbox>& box, bool on);
    void finish(const std::shared_ptr<Outbox>& box);
    void fail(const std::shared_ptr<Outbox>& box);

    SocketWriters& _group;
    std::function<void(std::weak_ptr<Outbox>)> _on_broken;
    int _epoll = -1;
    int _wake = -1; // eventfd the loop writes to when the writer sleeps
    std::mutex _mutex;
    std::vector<std::shared_ptr<Outbox>> _ready;
    bool _sleeping = false;
    bool _wake_owed = false; // the loop is to wake the writer at the end of its turn
    bool _stop = false;
    // The writer's own: outboxes waiting for their socket to take more.
    std::unordered_map<Outbox*, std::shared_ptr<Outbox>> _waiting;
    std::vector<Outbox::Piece> _taken;
    std::thread _thread;
};

// A few writers; each socket is given to one of them for its whole life, in turn.
// Waking a sleeping thread costs the waker about as much as a write to a socket. So the first
// few frames of each turn of the loop (`loop` lives in its thread) are written by the loop
// itself, which is all a quiet server has, and only a crowd of changes in one turn goes to the
// writers; a sleeping writer is woken once per turn, after the turn's requests have queued
// their frames, or at once when many sockets have work for it.
class SocketWriters {
public:
    SocketWriters(int count, QObject& loop, std::function<void(std::weak_ptr<Outbox>)> on_broken);
    ~SocketWriters();
    std::shared_ptr<Outbox> open(int fd);
    bool started() const;
    // The loop's side: whether `frames` more may be written on the loop's thread in this turn.
    bool may_write_inline(std::size_t frames);

    // Two changes' pushes to a room of four.
    static constexpr std::size_t inline_frames_per_turn = 8;

private:
    friend class SocketWriter;
    // The loop's side: `writer` sleeps and has work.
    void owe_wake(SocketWriter& writer);
    void wake_owed();

    QObject& _loop;
    std::vector<std::unique_ptr<SocketWriter>> _writers;
    std::size_t _next = 0;
    std::vector<SocketWriter*> _owed;
    bool _wake_posted = false;
    std::size_t _inline_left = inline_frames_per_turn;
    QMetaObject::Connection _turns;
};

} // namespace vorta::server
