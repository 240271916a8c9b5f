// The TLS configuration of phone and browser builds checks the server's certificate,
// for requests and for the channel alike: a server whose certificate nobody vouches
// for is never talked to, and the same server is reached once its certificate is
// trusted (so the refusal was the check, not a broken server).

#include "client/services/auth.h"
#include "client/services/network_client.h"
#include "client/services/websocket_transport.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <optional>

using namespace vorta::services;

namespace {

// Answers every request on a TLS connection with an empty JSON object.
struct TlsHttpServer {
    explicit TlsHttpServer(const QSslConfiguration& tls) {
        server.setSslConfiguration(tls);
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (auto* s = static_cast<QSslSocket*>(server.nextPendingConnection())) {
                QObject::connect(s, &QSslSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                             "Connection: close\r\n\r\n{}");
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QSslServer server;
    int requests = 0;
};

} // namespace

class TestTls : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    QSslConfiguration _server_tls;
    QSslCertificate _cert;
    QSslConfiguration _default_client_tls;

    // The client's trust store as the platform gives it, or with our test certificate.
    void trust_test_certificate(bool trust) {
        QSslConfiguration c = _default_client_tls;
        if (trust) c.addCaCertificate(_cert);
        QSslConfiguration::setDefaultConfiguration(c);
    }

    QJsonObject health(quint16 port) {
        Auth auth(_dir.filePath(QStringLiteral("auth.cfg")));
        NetworkClient net(auth, make_endpoint_config(BuildKind::phone_or_web, {QStringLiteral("127.0.0.1"), port}));
        std::optional<QJsonObject> result;
        net.get_(QStringLiteral("/health"), nullptr, [&](const QJsonObject& r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000)) return {{"error", "timeout"}};
        return *result;
    }

    // Opens the channel's socket and reports whether the server accepted a connection.
    bool channel_reaches(QWebSocketServer& server) {
        const EndpointConfig c =
            make_endpoint_config(BuildKind::phone_or_web, {QStringLiteral("127.0.0.1"), server.serverPort()});
        WebSocketTransport transport;
        QSignalSpy accepted(&server, &QWebSocketServer::newConnection);
        transport.open(c.ws_url);
        if (!QTest::qWaitFor([&] { return transport.is_closed() || accepted.count() > 0; }, 10000)) return false;
        return accepted.count() > 0;
    }

private slots:
    void initTestCase() {
        if (!QSslSocket::supportsSsl()) QSKIP("no TLS backend on this machine");
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty()) QSKIP("openssl is needed to make the test certificate");
        const QString key = _dir.filePath(QStringLiteral("key.pem"));
        const QString cert = _dir.filePath(QStringLiteral("cert.pem"));
        QProcess p;
        p.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                          "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        QFile kf(key), cf(cert);
        QVERIFY(kf.open(QIODevice::ReadOnly) && cf.open(QIODevice::ReadOnly));
        _cert = QSslCertificate(&cf, QSsl::Pem);
        QVERIFY(!_cert.isNull());
        _server_tls = QSslConfiguration::defaultConfiguration();
        _server_tls.setLocalCertificate(_cert);
        _server_tls.setPrivateKey(QSslKey(&kf, QSsl::Rsa, QSsl::Pem));
        _server_tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no client certificate
        _default_client_tls = QSslConfiguration::defaultConfiguration();
    }
    void cleanup() { trust_test_certificate(false); }

    void requests_check_the_certificate() {
        TlsHttpServer server(_server_tls);
        trust_test_certificate(false);
        const QJsonObject refused = health(server.server.serverPort());
        QCOMPARE(refused.value("error").toString(), QStringLiteral("bad-json"));
        QCOMPARE(refused.value("code").toInt(), 0);
        QCOMPARE(server.requests, 0);

        trust_test_certificate(true);
        QCOMPARE(health(server.server.serverPort()), QJsonObject{});
        QCOMPARE(server.requests, 1);
    }

    void the_channel_checks_the_certificate() {
        QWebSocketServer server(QStringLiteral("vorta-test"), QWebSocketServer::SecureMode);
        server.setSslConfiguration(_server_tls);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        trust_test_certificate(false);
        QVERIFY(!channel_reaches(server));
        trust_test_certificate(true);
        QVERIFY(channel_reaches(server));
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "test_tls.moc"
