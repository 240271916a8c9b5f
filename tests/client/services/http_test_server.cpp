/*
 * Accepts loopback connections, cuts the bytes of each socket into HTTP requests and records them
 * in arrival order. A request whose target has a canned reply is answered on the spot; the others
 * wait until answer() names their index. Both paths end in send(), which writes one reply and
 * closes the connection. The recorded requests and their sockets are kept in two lists that share
 * the same index.
 */
#include "http_test_server.h"

#include <QHostAddress>

namespace vorta::test {

HttpTestServer::HttpTestServer() {
    // Port 0 lets the system pick a free port, which port() then reports.
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = _server.nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { on_ready_read(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

QString HttpTestServer::base_url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void HttpTestServer::on_ready_read(QTcpSocket* s) {
    QByteArray& buf = _buffers[s];
    buf += s->readAll();
    // One read may bring part of a request or several, so whole requests are taken off the front
    // until the head or the body is incomplete; the rest stays buffered for the next read.
    for (;;) {
        const qsizetype head_end = buf.indexOf("\r\n\r\n");
        if (head_end < 0) return;
        HttpRequest req;
        const QList<QByteArray> lines = buf.left(head_end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                req.headers[lines[i].left(colon).trimmed().toLower()] =
                    lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = req.headers.value("content-length", "0").toLongLong();
        if (buf.size() < head_end + 4 + length) return;
        req.body = buf.mid(head_end + 4, length);
        buf.remove(0, head_end + 4 + length);

        const int index = static_cast<int>(_requests.size());
        _requests.push_back(req);
        _sockets_of_requests.emplace_back(s);
        const auto it = _canned.constFind(req.target);
        if (it != _canned.constEnd()) send(s, *it);
        emit request_arrived(index);
    }
}

void HttpTestServer::answer(int index, const HttpReply& reply) {
    if (index < 0 || index >= static_cast<int>(_sockets_of_requests.size())) return;
    // The QPointer is null once the socket has been deleted, so answering a client that has left
    // does nothing.
    if (QTcpSocket* s = _sockets_of_requests[static_cast<size_t>(index)]) send(s, reply);
}

void HttpTestServer::send(QTcpSocket* s, const HttpReply& reply) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
    out += "Content-Type: " + reply.content_type + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    s->write(out);
    s->disconnectFromHost();
}

} // namespace vorta::test
