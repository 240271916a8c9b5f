/*
 * Plays a socket in memory: incoming frames wait in a queue for the channel, while what it opens,
 * sends and closes is logged for inspection.
 */
#include "client/services/channel_transport.h"

namespace vorta::services {

void MemoryTransport::open(const QUrl& url) {
    if (_has_socket) closes.push_back({1000, QString()});
    opened.push_back(url);
    _has_socket = true;
    _closed = false;
    _incoming.clear();
}

QString MemoryTransport::take_frame() {
    if (_incoming.empty()) return {};
    QString f = std::move(_incoming.front());
    _incoming.pop_front();
    return f;
}

void MemoryTransport::send_text(const QString& frame) {
    // A closed socket swallows what is written to it, as a real one would.
    if (_has_socket && !_closed) sent << frame;
}

void MemoryTransport::close_and_drop(int code, const QString& reason) {
    if (!_has_socket) return;
    closes.push_back({code, reason});
    _has_socket = false;
    _closed = false;
    _incoming.clear();
}

QStringList MemoryTransport::take_sent() {
    // The log keeps its frames; _sent_taken marks how far it was read. With 5 frames logged and 3
    // taken, this returns the last 2 and moves the mark to 5.
    QStringList out = sent.mid(_sent_taken);
    _sent_taken = sent.size();
    return out;
}

} // namespace vorta::services
