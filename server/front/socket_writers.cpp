#include "socket_writers.h"

#include "server/wire/websocket_framing.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace vorta::server {

void keep_unsent(QByteArray& out, std::span<const iovec> parts, size_t sent) {
    for (const iovec& part : parts) {
        const size_t skip = std::min(sent, part.iov_len);
        sent -= skip;
        out.append(static_cast<const char*>(part.iov_base) + skip,
                   static_cast<qsizetype>(part.iov_len - skip));
    }
}

ssize_t send_now(int fd, std::span<const iovec> parts) {
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(parts.data());
    message.msg_iovlen = parts.size();
    for (;;) {
        const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

// ---- Outbox ----------------------------------------------------------------------------

Outbox::Outbox(int fd, SocketWriter& writer) : _fd(fd), _writer(writer) {}

Outbox::~Outbox() {
    ::close(_fd);
}

void Outbox::send(quint8 opcode, std::span<const QByteArray* const> payloads) {
    std::vector<Piece> pieces(payloads.size());
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        pieces[i].payload = *payloads[i];
        pieces[i].head_size = static_cast<quint8>(websocket::server_head(
            opcode, static_cast<quint64>(payloads[i]->size()), pieces[i].head));
    }
    queue(std::move(pieces));
}

void Outbox::send_raw(const QByteArray& bytes) {
    std::vector<Piece> pieces(1);
    pieces[0].payload = bytes;
    queue(std::move(pieces));
}

void Outbox::queue(std::vector<Piece>&& pieces) {
    bool schedule = false;
    {
        const std::lock_guard lock(_mutex);
        if (_closed || _done) return;
        // A quiet loop writes itself: handing over to the writer would cost a wake-up of its
        // thread for every change. Only with nothing queued or waiting before these bytes.
        if (_queued.empty() && !_scheduled && _unsent_at == _unsent.size() &&
            _writer._group.may_write_inline(pieces.size())) {
            if (!write_pieces(pieces)) {
                _done = true;
                _broken.store(true, std::memory_order_relaxed);
            }
            // The writer watches for room for what the kernel left, or cuts the reader off.
            schedule = _done || _unsent_at < _unsent.size();
            if (schedule) _scheduled = true;
        } else {
            if (_queued.empty())
                _queued = std::move(pieces);
            else
                std::move(pieces.begin(), pieces.end(), std::back_inserter(_queued));
            schedule = !std::exchange(_scheduled, true);
        }
    }
    if (schedule) _writer.schedule(_self.lock());
}

void Outbox::close() {
    bool schedule = false;
    {
        const std::lock_guard lock(_mutex);
        if (_closed) return;
        _closed = true;
        schedule = !std::exchange(_scheduled, true);
    }
    if (schedule) _writer.schedule(_self.lock());
}

bool Outbox::write_pieces(std::vector<Piece>& pieces) {
    // Behind output the kernel has not taken yet, new frames join the queue of bytes.
    const auto append_from = [&](std::size_t first) {
        for (std::size_t i = first; i < pieces.size(); ++i) {
            _unsent.append(pieces[i].head, pieces[i].head_size);
            _unsent.append(pieces[i].payload);
        }
    };
    if (_unsent_at < _unsent.size()) {
        append_from(0);
        return _unsent.size() - _unsent_at <= max_unsent_bytes;
    }
    _unsent.resize(0);
    _unsent_at = 0;
    constexpr std::size_t per_write = 64; // pieces, two parts each: well below IOV_MAX
    for (std::size_t from = 0; from < pieces.size(); from += per_write) {
        const std::size_t count = std::min(per_write, pieces.size() - from);
        iovec parts[2 * per_write];
        std::size_t used = 0, total = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (pieces[i].head_size > 0) parts[used++] = {pieces[i].head, pieces[i].head_size};
            if (!pieces[i].payload.isEmpty())
                parts[used++] = {const_cast<char*>(pieces[i].payload.constData()),
                                 static_cast<size_t>(pieces[i].payload.size())};
        }
        for (std::size_t i = 0; i < used; ++i)
            total += parts[i].iov_len;
        const ssize_t n = send_now(_fd, std::span<const iovec>(parts, used));
        if (n < 0) return false;
        const auto sent = static_cast<size_t>(n);
        if (sent == total) continue;
        keep_unsent(_unsent, std::span<const iovec>(parts, used), sent);
        append_from(from + count);
        return _unsent.size() - _unsent_at <= max_unsent_bytes;
    }
    return true;
}

bool Outbox::flush() {
    while (_unsent_at < _unsent.size()) {
        const iovec rest{const_cast<char*>(_unsent.constData()) + _unsent_at,
                         static_cast<size_t>(_unsent.size() - _unsent_at)};
        const ssize_t n = send_now(_fd, std::span<const iovec>(&rest, 1));
        if (n < 0) return false;
        if (n == 0) return true; // the rest when the socket can take more
        _unsent_at += n;
    }
    // A drained backlog gives its memory back.
    _unsent = QByteArray();
    _unsent_at = 0;
    return true;
}

// ---- SocketWriter ----------------------------------------------------------------------

SocketWriter::SocketWriter(SocketWriters& group,
                           std::function<void(std::weak_ptr<Outbox>)> on_broken)
    : _group(group), _on_broken(std::move(on_broken)) {
    _epoll = ::epoll_create1(EPOLL_CLOEXEC);
    _wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.ptr = nullptr; // the wake-up; sockets carry their outbox
    // Without its epoll set or its bell a writer could only spin; it does not start, and the
    // front does not listen.
    if (_epoll < 0 || _wake < 0 || ::epoll_ctl(_epoll, EPOLL_CTL_ADD, _wake, &e) != 0) return;
    try {
        _thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // no thread to be had: started() says so
    }
}

SocketWriter::~SocketWriter() {
    {
        const std::lock_guard lock(_mutex);
        _stop = true;
    }
    if (_thread.joinable()) {
        wake();
        _thread.join();
    }
    for (auto& [raw, box] : _waiting)
        ::epoll_ctl(_epoll, EPOLL_CTL_DEL, box->_fd, nullptr);
    _waiting.clear();
    _ready.clear();
    if (_wake >= 0) ::close(_wake);
    if (_epoll >= 0) ::close(_epoll);
}

std::shared_ptr<Outbox> SocketWriter::open(int fd) {
    auto box = std::make_shared<Outbox>(fd, *this);
    box->_self = box;
    return box;
}

void SocketWriter::schedule(std::shared_ptr<Outbox> box) {
    if (!box) return;
    // A long turn of the loop (a crowd of requests) does not keep the writer waiting for its
    // end: past a few sockets with work it is woken at once.
    constexpr std::size_t wake_at_once = 16;
    bool owe = false, now = false;
    {
        const std::lock_guard lock(_mutex);
        _ready.push_back(std::move(box));
        if (_sleeping && _ready.size() >= wake_at_once) {
            _sleeping = false;
            now = true;
        } else {
            owe = _sleeping && !std::exchange(_wake_owed, true);
        }
    }
    if (now) wake();
    if (owe) _group.owe_wake(*this);
}

void SocketWriter::wake() {
    ::eventfd_write(_wake, 1);
}

void SocketWriter::run() {
    ::pthread_setname_np(::pthread_self(), "vorta-writer"); // as `top -H` shows it
    std::vector<std::shared_ptr<Outbox>> ready;
    epoll_event events[64];
    for (;;) {
        bool idle = false;
        {
            const std::lock_guard lock(_mutex);
            if (_stop) return;
            ready.swap(_ready);
            idle = ready.empty();
            _sleeping = idle; // the loop wakes a sleeping writer when it queues
            _wake_owed = false;
        }
        if (!idle) {
            for (const auto& box : ready)
                write_queued(box);
            ready.clear();
            // Sockets waiting to take more are looked at between batches; nobody waits for
            // the writer to sleep.
            if (_waiting.empty()) continue;
        }
        const int n = ::epoll_wait(_epoll, events, 64, idle ? -1 : 0);
        for (int i = 0; i < n; ++i) {
            if (!events[i].data.ptr) {
                eventfd_t count;
                ::eventfd_read(_wake, &count);
                continue;
            }
            const auto it = _waiting.find(static_cast<Outbox*>(events[i].data.ptr));
            if (it == _waiting.end()) continue;
            const std::shared_ptr<Outbox> box = it->second;
            flush(box);
        }
    }
}

void SocketWriter::write_queued(const std::shared_ptr<Outbox>& box) {
    bool closed = false, failed = false, backlog = false;
    {
        const std::lock_guard lock(box->_mutex);
        box->_scheduled = false;
        closed = box->_closed;
        failed = box->_done && box->broken();
        if (!box->_done) {
            _taken.swap(box->_queued);
            failed = !box->write_pieces(_taken);
            backlog = box->_unsent_at < box->_unsent.size();
        }
    }
    _taken.clear();
    if (failed)
        fail(box);
    else if (closed)
        finish(box);
    else if (backlog)
        watch(box, true);
}

void SocketWriter::flush(const std::shared_ptr<Outbox>& box) {
    bool ok = true, drained = false;
    {
        const std::lock_guard lock(box->_mutex);
        ok = box->flush();
        drained = box->_unsent_at == box->_unsent.size();
    }
    if (!ok)
        fail(box);
    else if (drained)
        watch(box, false);
}

void SocketWriter::watch(const std::shared_ptr<Outbox>& box, bool on) {
    if (box->_watched == on) return;
    box->_watched = on;
    if (on) {
        epoll_event e{};
        e.events = EPOLLOUT;
        e.data.ptr = box.get();
        ::epoll_ctl(_epoll, EPOLL_CTL_ADD, box->_fd, &e);
        _waiting.emplace(box.get(), box);
    } else {
        ::epoll_ctl(_epoll, EPOLL_CTL_DEL, box->_fd, nullptr);
        _waiting.erase(box.get()); // may release the last reference: nothing after this
    }
}

void SocketWriter::finish(const std::shared_ptr<Outbox>& box) {
    {
        const std::lock_guard lock(box->_mutex);
        box->_done = true;
        box->_unsent = QByteArray();
        box->_unsent_at = 0;
    }
    watch(box, false);
}

void SocketWriter::fail(const std::shared_ptr<Outbox>& box) {
    box->_broken.store(true, std::memory_order_relaxed);
    std::weak_ptr<Outbox> weak = box;
    const bool told = std::exchange(box->_reported, true);
    finish(box);
    if (!told) _on_broken(std::move(weak));
}

// ---- SocketWriters ---------------------------------------------------------------------

SocketWriters::SocketWriters(int count, QObject& loop,
                             std::function<void(std::weak_ptr<Outbox>)> on_broken)
    : _loop(loop) {
    for (int i = 0; i < std::max(count, 1); ++i)
        _writers.push_back(std::make_unique<SocketWriter>(*this, on_broken));
    // Each turn of the loop starts with a fresh allowance for writing on the loop's thread.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        _turns = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &loop,
                                  [this] { _inline_left = inline_frames_per_turn; });
}

bool SocketWriters::started() const {
    return std::all_of(_writers.begin(), _writers.end(),
                       [](const auto& writer) { return writer->started(); });
}

bool SocketWriters::may_write_inline(std::size_t frames) {
    if (frames > _inline_left) return false;
    _inline_left -= frames;
    return true;
}

SocketWriters::~SocketWriters() {
    QObject::disconnect(_turns);
    _writers.clear(); // each stops and joins its thread first
}

void SocketWriters::owe_wake(SocketWriter& writer) {
    _owed.push_back(&writer);
    if (std::exchange(_wake_posted, true)) return;
    // Posted events are taken at the start of the loop's next turn, after this one's sockets.
    QMetaObject::invokeMethod(
        &_loop, [this] { wake_owed(); }, Qt::QueuedConnection);
}

void SocketWriters::wake_owed() {
    _wake_posted = false;
    for (SocketWriter* writer : _owed)
        writer->wake();
    _owed.clear();
}

std::shared_ptr<Outbox> SocketWriters::open(int fd) {
    SocketWriter& writer = *_writers[_next];
    _next = (_next + 1) % _writers.size();
    return writer.open(fd);
}

} // namespace vorta::server
