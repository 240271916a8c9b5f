/*
 * Sends HTTP requests through one QNetworkAccessManager and passes on the signals of a
 * RealtimeChannel that it owns. The verb methods all go through rest(), which checks the request,
 * adds the bearer token and connects two handlers to the reply: one makes the result record for
 * the caller, the other keeps the count and releases the reply. A request that cannot start is
 * answered through deliver_later() with a record of the same kind. Requests and channel read their
 * token from the same Auth, which is held by reference and must outlive their use of it.
 */
#include "client/services/network_client.h"

#include "client/services/auth.h"
#include "client/services/result_record.h"
#include "client/services/websocket_transport.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

namespace vorta::services {

NetworkClient::NetworkClient(Auth& auth, EndpointConfig config,
                             std::unique_ptr<ChannelTransport> transport, QObject* parent)
    : QObject(parent), _auth(auth), _config(std::move(config)) {
#ifndef QT_NO_SSL
    // `_tls` stays empty without extra certificates, and requests then keep Qt's default
    // configuration.
    if (!_config.extra_ca_certificates.isEmpty()) {
        _tls = QSslConfiguration::defaultConfiguration();
        // setCaCertificates() replaces the whole list, so the system's certificates are put in
        // again; with the extra ones alone, a server with an ordinary public certificate would be
        // refused.
        _tls->setCaCertificates(QSslConfiguration::systemCaCertificates() +
                                _config.extra_ca_certificates);
    }
#endif
    // Only a socket made here gets the TLS settings; a transport passed in is used as it was
    // configured by its maker.
    if (!transport) {
        auto socket = std::make_unique<WebSocketTransport>();
#ifndef QT_NO_SSL
        if (_tls) socket->set_tls_configuration(*_tls);
#endif
        transport = std::move(socket);
    }
    // The token is handed over as a function and not as a value, so each socket the channel opens
    // carries the token of that moment, also after a new sign-in.
    _channel = new RealtimeChannel(
        _config.ws_url, std::move(transport), [this] { return _auth.token(); }, this);
    connect(_channel, &RealtimeChannel::event_received, this, &NetworkClient::event_received);
    connect(_channel, &RealtimeChannel::connected, this, &NetworkClient::connected);
    connect(_channel, &RealtimeChannel::disconnected, this, &NetworkClient::disconnected);
    connect(_channel, &RealtimeChannel::down_changed, this,
            &NetworkClient::connection_down_changed);
}

NetworkClient::~NetworkClient() {
    // Replies still out must not call back into callers while we are going away.
    for (QNetworkReply* r : _nam.findChildren<QNetworkReply*>()) {
        // The order matters: abort() emits finished() at once, so the handlers must be cut off
        // before it.
        r->disconnect();
        r->abort();
    }
}

// Answers from the event loop, so a caller's `done` does not run inside its own call to rest().
// With a context, the timer is dropped when the context is destroyed, just as a reply would be.
void NetworkClient::deliver_later(const QObject* context, ResultHandler done, QJsonObject result) {
    QTimer::singleShot(0, context ? context : this,
                       [done = std::move(done), result = std::move(result)] {
                           // Calling an empty std::function throws, so a caller that wants no
                           // answer may pass none.
                           if (done) done(result);
                       });
}

void NetworkClient::rest(const QString& method, const QString& path, const QJsonObject& body,
                         const QObject* context, ResultHandler done) {
    const QByteArray verb = method.toUpper().toLatin1();
    const QUrl url(_config.base_url + path);
    // The verb was put in upper case above, so "get" passes here as "GET", while "PATCH" is
    // answered with a start failure and nothing is sent.
    if (!url.isValid() || !(verb == "GET" || verb == "POST" || verb == "PUT" || verb == "DELETE")) {
        deliver_later(context, std::move(done),
                      start_failure_record(QNetworkReply::ProtocolInvalidOperationError));
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!_auth.token().isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"),
                             "Bearer " + _auth.token().toUtf8());
    // A redirect may only stay on the same server: the bearer token must not follow
    // a redirect anywhere else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    // The limit aborts the reply, which then finishes with status 0 and no body.
    request.setTransferTimeout(_time_limit_ms);
    // Certificates are checked as the platform checks them (chain, name, dates); no TLS
    // error is ever ignored.
#ifndef QT_NO_SSL
    if (_tls) request.setSslConfiguration(*_tls);
#endif

    // An empty object means no body at all, not "{}"; this is how GET, DELETE and the post()
    // without a body send none.
    const QByteArray data =
        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = data.isEmpty() ? _nam.sendCustomRequest(request, verb)
                                          : _nam.sendCustomRequest(request, verb, data);
    if (!reply) {
        deliver_later(context, std::move(done),
                      start_failure_record(QNetworkReply::UnknownNetworkError));
        return;
    }
    // Counted only once a reply exists, because the finished handler that counts down hangs on
    // that reply. It precedes the signal, so a directly connected listener sees this request
    // included.
    ++_in_flight;
    emit request_sent(QString::fromLatin1(verb), path);
    // A refused certificate ends the reply like a refused connection; it is told apart
    // by the errors the handshake reported.
    auto certificate_refused = std::make_shared<bool>(false);
#ifndef QT_NO_SSL
    // This only records the refusal. Since ignoreSslErrors() is not called, Qt ends the handshake
    // itself and finished() follows.
    connect(reply, &QNetworkReply::sslErrors, this,
            [certificate_refused](const QList<QSslError>& errors) {
                if (!errors.isEmpty()) *certificate_refused = true;
            });
#endif
    // The reply goes to the caller through `context`, so it is dropped with it; the
    // request object itself is released either way.
    connect(reply, &QNetworkReply::finished, context ? context : this,
            [reply, certificate_refused, done = std::move(done)] {
                // Without an HTTP answer the attribute is an invalid QVariant, which toInt() reads
                // as 0.
                const int status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                const QNetworkReply::NetworkError err = reply->error();
                QJsonObject result;
                // The order of the cases decides the record: a request Qt could not carry out for
                // its protocol, then a refused certificate, then everything else. A timeout has
                // status 0 and neither mark, so it goes to result_from_reply() with an empty body;
                // a 404 goes there with its body.
                if (status == 0 && (err == QNetworkReply::ProtocolUnknownError ||
                                    err == QNetworkReply::ProtocolInvalidOperationError))
                    result = start_failure_record(err);
                else if (status == 0 && *certificate_refused)
                    result = certificate_refused_record();
                else
                    result = result_from_reply(status, reply->readAll());
                if (done) done(result);
            });
    // Bound to this object and not to `context`, so the count falls and the reply is released even
    // when the caller is gone. deleteLater() is needed because the reply is still emitting its
    // signal here.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        --_in_flight;
        reply->deleteLater();
    });
}

void NetworkClient::get_(const QString& path, const QObject* context, ResultHandler done) {
    rest(QStringLiteral("GET"), path, {}, context, std::move(done));
}

void NetworkClient::post(const QString& path, const QJsonObject& body, const QObject* context,
                         ResultHandler done) {
    rest(QStringLiteral("POST"), path, body, context, std::move(done));
}

void NetworkClient::post(const QString& path, const QObject* context, ResultHandler done) {
    rest(QStringLiteral("POST"), path, {}, context, std::move(done));
}

void NetworkClient::put_(const QString& path, const QJsonObject& body, const QObject* context,
                         ResultHandler done) {
    rest(QStringLiteral("PUT"), path, body, context, std::move(done));
}

void NetworkClient::del_(const QString& path, const QObject* context, ResultHandler done) {
    rest(QStringLiteral("DELETE"), path, {}, context, std::move(done));
}

} // namespace vorta::services
