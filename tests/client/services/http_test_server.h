#pragma once

// A tiny HTTP/1.1 server on loopback for request tests: it records every request and
// answers either at once from canned replies or later when the test says so.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

namespace vorta::test {

struct HttpRequest {
    QByteArray method;
    QByteArray target;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool has_header(const char* name) const { return headers.contains(QByteArray(name)); }
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    QByteArray content_type = "application/json";
};

class HttpTestServer : public QObject {
    Q_OBJECT
public:
    HttpTestServer();
    quint16 port() const { return _server.serverPort(); }
    QString base_url() const;

    // Requests to `target` are answered at once with `reply`; other requests wait.
    void canned(const QByteArray& target, HttpReply reply) { _canned[target] = std::move(reply); }
    // Answers the waiting request number `index` (in order of arrival).
    void answer(int index, const HttpReply& reply);

    const std::vector<HttpRequest>& requests() const { return _requests; }

signals:
    void request_arrived(int index);

private:
    void on_ready_read(QTcpSocket* s);
    void send(QTcpSocket* s, const HttpReply& reply);

    QTcpServer _server;
    QMap<QByteArray, HttpReply> _canned;
    std::vector<HttpRequest> _requests;
    std::vector<QPointer<QTcpSocket>> _sockets_of_requests;
    QMap<QTcpSocket*, QByteArray> _buffers;
};

} // namespace vorta::test
