// The TLS configuration checks the server's certificate, for requests and for the
// channel alike: a server whose certificate does not check out (expired, self-signed,
// another name's, from a CA nobody trusts) is never talked to, and the request ends
// with the text that says so. The same server is reached once its CA is trusted through
// the extra CA file (so the refusal was the check, not a broken server).

#include "client/services/auth.h"
#include "client/services/network_client.h"
#include "client/services/result_record.h"
#include "support/test_pki.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <optional>

using namespace vorta::services;
using vorta::testing::TestPki;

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
                    s->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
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
    TestPki _pki{_dir.path()};

    QSslConfiguration server_tls(const QString& name) {
        QFile kf(_pki.key(name)), cf(_pki.cert(name));
        if (!kf.open(QIODevice::ReadOnly) || !cf.open(QIODevice::ReadOnly)) return {};
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(&cf, QSsl::Pem));
        tls.setPrivateKey(QSslKey(&kf, QSsl::Ec, QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone); // the server asks no client certificate
        return tls;
    }

    // A phone's configuration, which is what a desktop build gets for another machine,
    // trusting the test CA as --ca-file does, or only the system's.
    EndpointConfig client_config(quint16 port, bool trust_test_ca) {
        EndpointConfig c =
            make_endpoint_config(BuildKind::phone_or_web, {QStringLiteral("127.0.0.1"), port});
        if (trust_test_ca) c.extra_ca_certificates = read_ca_file(_pki.cert(QStringLiteral("ca")));
        return c;
    }

    QJsonObject health(const EndpointConfig& config) {
        Auth auth(_dir.filePath(QStringLiteral("auth.cfg")));
        NetworkClient net(auth, config);
        std::optional<QJsonObject> result;
        net.get_(QStringLiteral("/health"), nullptr, [&](const QJsonObject& r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            return {{"error", "timeout"}};
        return *result;
    }

    // Opens the channel's socket and reports whether the server accepted a connection.
    bool channel_reaches(QWebSocketServer& server, const EndpointConfig& config) {
        Auth auth(_dir.filePath(QStringLiteral("auth.cfg")));
        NetworkClient net(auth, config);
        QSignalSpy accepted(&server, &QWebSocketServer::newConnection);
        net.connect_socket();
        if (!QTest::qWaitFor(
                [&] { return net.channel().transport().is_closed() || accepted.count() > 0; },
                10000))
            return false;
        return accepted.count() > 0;
    }

private slots:
    void initTestCase() {
        if (!QSslSocket::supportsSsl()) QSKIP("no TLS backend on this machine");
        if (TestPki::openssl().isEmpty()) QSKIP("openssl is needed to make the test certificates");
        QVERIFY2(_pki.make_ca(QStringLiteral("ca")), qPrintable(_pki.error()));
        QVERIFY2(_pki.make_ca(QStringLiteral("stranger")), qPrintable(_pki.error()));
        const QString ip = QStringLiteral("IP:127.0.0.1");
        QVERIFY2(_pki.make_server(QStringLiteral("good"), QStringLiteral("ca"), ip),
                 qPrintable(_pki.error()));
        QVERIFY2(_pki.make_server(QStringLiteral("unknown-ca"), QStringLiteral("stranger"), ip),
                 qPrintable(_pki.error()));
        QVERIFY2(_pki.make_server(QStringLiteral("self-signed"), QString(), ip),
                 qPrintable(_pki.error()));
        QVERIFY2(_pki.make_server(QStringLiteral("wrong-name"), QStringLiteral("ca"),
                                  QStringLiteral("DNS:oyun.example")),
                 qPrintable(_pki.error()));
        QVERIFY2(_pki.make_server(QStringLiteral("expired"), QStringLiteral("ca"), ip, -1),
                 qPrintable(_pki.error()));
    }

    void refused_certificates_data() {
        QTest::addColumn<QString>("certificate");
        for (const char* name : {"unknown-ca", "self-signed", "wrong-name", "expired"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void refused_certificates() {
        QFETCH(QString, certificate);
        TlsHttpServer server(server_tls(certificate));
        const QJsonObject refused = health(client_config(server.server.serverPort(), true));
        QCOMPARE(refused, certificate_refused_record());
        QCOMPARE(failure_text(refused),
                 QStringLiteral("Sunucunun sertifikası reddedildi; güvenli bağlantı kurulamadı"));
        QCOMPARE(server.requests, 0); // nothing of the request went out

        QWebSocketServer ws(QStringLiteral("vorta-test"), QWebSocketServer::SecureMode);
        ws.setSslConfiguration(server_tls(certificate));
        QVERIFY(ws.listen(QHostAddress::LocalHost, 0));
        QVERIFY(!channel_reaches(ws, client_config(ws.serverPort(), true)));
    }

    void a_trusted_certificate_is_talked_to() {
        TlsHttpServer server(server_tls(QStringLiteral("good")));
        QCOMPARE(health(client_config(server.server.serverPort(), false)),
                 certificate_refused_record());
        QCOMPARE(health(client_config(server.server.serverPort(), true)), QJsonObject{});
        QCOMPARE(server.requests, 1);

        QWebSocketServer ws(QStringLiteral("vorta-test"), QWebSocketServer::SecureMode);
        ws.setSslConfiguration(server_tls(QStringLiteral("good")));
        QVERIFY(ws.listen(QHostAddress::LocalHost, 0));
        QVERIFY(!channel_reaches(ws, client_config(ws.serverPort(), false)));
        QVERIFY(channel_reaches(ws, client_config(ws.serverPort(), true)));
    }

    // A server that speaks no TLS at all is a failed connection, not a refused certificate.
    void a_plain_server_is_no_certificate_refusal() {
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
        connect(&plain, &QTcpServer::newConnection, this, [&plain] {
            while (QTcpSocket* s = plain.nextPendingConnection()) {
                s->write(
                    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
            }
        });
        const QJsonObject r = health(client_config(plain.serverPort(), true));
        QCOMPARE(r.value("code").toInt(), 0);
        QCOMPARE(r.value("error").toString(), QStringLiteral("bad-json"));
        QCOMPARE(failure_text(r), QStringLiteral("Bağlantı hatası (0)"));
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "test_tls.moc"
