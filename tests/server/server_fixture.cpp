/*
 * Drives a server from a test over HTTP and WebSocket. TestServer builds a ServerApp from the same
 * configuration at every start and keeps its port, store and data folder between starts, so a
 * restart finds its clients and data again. The HTTP helpers block by running the event loop until
 * the reply is finished. WsPeer sorts incoming frames into events and acknowledgements in
 * on_frame(), and its waiting methods run the event loop until what they look for has been
 * recorded.
 */
#include "server_fixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace vorta::server::testing {

TestServer::TestServer(std::function<void(ServerConfig&)> tweak) : _tweak(std::move(tweak)) {}

TestServer::~TestServer() {
    stop();
}

bool TestServer::make_config(ServerConfig& config) {
    // Zero before the first start, which lets the system choose; afterwards the port that start()
    // noted.
    config.port = _port;
    config.data_dir = _dir.path();
    // On SQLite the data folder names the file, as in the program.
    if (on_postgres()) {
        if (!store().ok()) {
            qWarning() << "no store:" << store().error;
            return false;
        }
        config.database = store().config;
    }
    // Fast hashes keep the tests quick; the product's limits are set on its command line.
    config.passwords.ops = 1;
    config.passwords.mem_bytes = 8 * 1024;
    // Tests sign up and sit down far faster than people do; the limits have tests of their own.
    config.limits = RateLimits::none();
    // Their seats mostly never give to the shuffle: the first deal comes at once unless a test
    // asks for the wait.
    config.contribution_wait_ms = 0;
    // Runs last, and at every start, so a test can override any value set above.
    if (_tweak) _tweak(config);
    return true;
}

bool TestServer::start() {
    ServerConfig config;
    if (!make_config(config)) return false;
    _app = std::make_unique<ServerApp>(config);
    if (!_app->start()) {
        qWarning() << "server start failed:" << _app->error();
        // Without the failed app, running() is false and port() is 0, as after stop().
        _app.reset();
        return false;
    }
    _port = _app->port();
    return true;
}

bool TestServer::grant_admin_stopped(const QString& name) {
    ServerConfig config;
    // Refused while the server runs, because this opens a second ServerApp on the same store.
    if (_app || !make_config(config)) return false;
    ServerApp store_only(config);
    // accounts() is reached only if the start succeeded. The local app is destroyed on return,
    // before the server can be started again.
    return store_only.start(false) && store_only.accounts().grant_admin(name);
}

const TestStore& TestServer::store() {
    // Made on first use and kept for the life of the fixture; stop() leaves it alone, so a restart
    // sees the same data.
    if (!_store) _store = fresh_store(_dir.path());
    return *_store;
}

void TestServer::stop() {
    // Destroying the app is the shutdown. Port, store and folder stay for the next start().
    _app.reset();
}

Reply http_request_raw(QNetworkAccessManager& net, quint16 port, const QByteArray& method,
                       const QString& path, const QByteArray& body, const QString& token) {
    // The path is filled in last, so a percent escape in it, such as %20, is not taken for a place
    // marker.
    QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty()) req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = net.sendCustomRequest(req, method, body);
    QSignalSpy done(reply, &QNetworkReply::finished);
    // The wait runs the event loop for at most ten seconds. If no status line came by then, the
    // status below is 0.
    if (!reply->isFinished()) done.wait(10000);
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.raw = reply->readAll();
    // A body that is not a JSON object leaves json empty; raw still has the bytes.
    out.json = QJsonDocument::fromJson(out.raw).object();
    reply->deleteLater();
    return out;
}

Reply http_request(QNetworkAccessManager& net, quint16 port, const QByteArray& method,
                   const QString& path, const QJsonObject& body, const QString& token) {
    // An empty object is sent as no body at all, so a test that needs a literal {} has to use
    // http_request_raw().
    const QByteArray text =
        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    return http_request_raw(net, port, method, path, text, token);
}

QJsonObject sign_up_body(const QString& name) {
    return {{QStringLiteral("username"), name},
            {QStringLiteral("email"), name + QStringLiteral("@example.com")},
            {QStringLiteral("password"), QStringLiteral("parola123")}};
}

// The password must stay the one in sign_up_body(), or log_in() fails for accounts made by
// sign_up().
QJsonObject log_in_body(const QString& name) {
    return {{QStringLiteral("emailOrUsername"), name},
            {QStringLiteral("password"), QStringLiteral("parola123")}};
}

// A refused sign-in gives an empty token and id, while the name is filled in regardless.
Account account_of(const Reply& r, const QString& name) {
    const QJsonObject user = r.json.value(QStringLiteral("user")).toObject();
    return {r.json.value(QStringLiteral("token")).toString(),
            user.value(QStringLiteral("id")).toString(), name};
}

QString channel_url(quint16 port, const QString& token, const QString& path) {
    QUrl url(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    q.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    // Encoded beforehand, since QUrlQuery expects its values that way: a+b goes in as a%2Bb.
    if (!token.isEmpty())
        q.addQueryItem(QStringLiteral("token"),
                       QString::fromLatin1(QUrl::toPercentEncoding(token)));
    url.setQuery(q);
    return url.toString(QUrl::FullyEncoded);
}

Reply TestServer::request_raw(const QByteArray& method, const QString& path, const QByteArray& body,
                              const QString& token) {
    return http_request_raw(_net, port(), method, path, body, token);
}

Reply TestServer::request(const QByteArray& method, const QString& path, const QJsonObject& body,
                          const QString& token) {
    return http_request(_net, port(), method, path, body, token);
}

Account TestServer::sign_up(const QString& name) {
    return account_of(request("POST", QStringLiteral("/api/auth/signup"), sign_up_body(name)),
                      name);
}

Account TestServer::log_in(const QString& name) {
    return account_of(request("POST", QStringLiteral("/api/auth/login"), log_in_body(name)), name);
}

void TestServer::make_admin(const QString& name) {
    // Goes through the running app, so the server must be started; grant_admin_stopped() is for
    // the other case.
    _app->accounts().grant_admin(name);
}

Account TestServer::sign_up_admin() {
    const Account admin = sign_up(QStringLiteral("yonetici"));
    make_admin(admin.name);
    return admin;
}

// Returns an empty string when the server refused the table.
QString TestServer::create_table(const Account& creator, int capacity) {
    const Reply r = request("POST", QStringLiteral("/api/tables"),
                            {{QStringLiteral("capacity"), capacity}}, creator.token);
    return r.json.value(QStringLiteral("table")).toObject().value(QStringLiteral("_id")).toString();
}

QString TestServer::fill_table(const QString& table_id, const Account& last) {
    const Reply r = request("POST", "/api/tables/" + table_id + "/join", {}, last.token);
    return r.json.value(QStringLiteral("table"))
        .toObject()
        .value(QStringLiteral("currentGame"))
        .toString();
}

QString TestServer::ws_url(const QString& token, const QString& path) const {
    // port() is 0 while the server is stopped, so the address has to be asked for after start().
    return channel_url(port(), token, path);
}

WsPeer::WsPeer(bool answer_pings) : _answer_pings(answer_pings) {
    connect(&_socket, &QWebSocket::textMessageReceived, this, &WsPeer::on_frame);
}

WsPeer::~WsPeer() {
    // Drops the connection at once, without a closing handshake to wait for.
    _socket.abort();
}

void WsPeer::on_frame(const QString& text) {
    frames.append(text);
    // In Engine.IO 2 is a ping and 3 its pong. A peer told not to answer stays silent, so a test
    // can see what the server does then.
    if (text == u"2" && _answer_pings) {
        _socket.sendTextMessage(QStringLiteral("3"));
        return;
    }
    if (text.startsWith(u"42")) {
        const QJsonArray a = QJsonDocument::fromJson(text.mid(2).toUtf8()).array();
        // For example 42["x",{"n":1}] is stored as the event x with the payload {"n":1}. A missing
        // payload becomes an empty object.
        _events.push_back({a.at(0).toString(), a.at(1).toObject()});
    } else if (text.startsWith(u"43")) {
        // The acknowledgement id stands between 43 and the bracket, as in 4312[{"n":1}], where the
        // bracket is at index 4. The id is skipped, not stored.
        const qsizetype bracket = text.indexOf(u'[');
        const QJsonArray a = QJsonDocument::fromJson(text.mid(bracket).toUtf8()).array();
        _acks.push_back(a.at(0).toObject());
    }
}

bool WsPeer::open(const QString& url, bool connect_ns) {
    // Set up before the socket opens, so the signal cannot be missed.
    QSignalSpy connected(&_socket, &QWebSocket::connected);
    _socket.open(QUrl(url));
    if (!connected.wait(5000)) return false;
    // The handshake is judged by the first two frames, and clear() does not empty that list, so a
    // peer serves for one connection.
    if (!QTest::qWaitFor([&] { return !frames.isEmpty(); }, 5000) ||
        !frames.first().startsWith(u"0{"))
        return false;
    if (!connect_ns) return true;
    send(QStringLiteral("40"));
    (void)QTest::qWaitFor([&] { return frames.size() >= 2 || !is_open(); }, 5000);
    // The confirmation is 40 with an object. Anything else in second place, such as the refusal
    // 44, or a closed socket counts as failure.
    return frames.size() >= 2 && frames.at(1).startsWith(u"40{");
}

void WsPeer::send(const QString& frame) {
    _socket.sendTextMessage(frame);
}

void WsPeer::emit_event(const QString& name, const QJsonObject& payload) {
    send(
        QStringLiteral("42") +
        QString::fromUtf8(QJsonDocument(QJsonArray{name, payload}).toJson(QJsonDocument::Compact)));
}

std::optional<QJsonObject> WsPeer::emit_with_ack(const QString& name, const QJsonObject& payload) {
    // Answers are told apart by their number, not their id: with two stored, the wait ends at a
    // third and back() is taken. So only one call may be waiting for its answer at a time.
    const size_t before = _acks.size();
    send(
        QStringLiteral("42") + QString::number(_next_ack++) +
        QString::fromUtf8(QJsonDocument(QJsonArray{name, payload}).toJson(QJsonDocument::Compact)));
    (void)QTest::qWaitFor([&] { return _acks.size() != before || !is_open(); }, 5000);
    // Reached by timeout or a closed socket; an answer that came just before the close still
    // counts.
    if (_acks.size() == before) return std::nullopt;
    return _acks.back();
}

bool WsPeer::sync() {
    // Frames keep their order on a connection, so whatever was pushed ahead of the answer is
    // recorded by then. What the answer says does not matter.
    return emit_with_ack(QStringLiteral("sync:barrier")).has_value();
}

std::optional<QJsonObject> WsPeer::wait_event(const QString& name, int timeout_ms) {
    QElapsedTimer t;
    t.start();
    while (true) {
        int seen = 0;
        for (const Event& e : _events) {
            if (e.name != name) continue;
            // Skips the events of this name already handed out. With one consumed and two stored,
            // the first is passed at seen 0, the second matches at 1, and the count becomes 2.
            if (seen++ == _consumed.value(name)) {
                _consumed[name] = seen;
                return e.payload;
            }
        }
        // Looked at after the scan, so an event already stored is returned even with a timeout of
        // 0.
        if (t.elapsed() > timeout_ms) return std::nullopt;
        // Runs the event loop, which is how on_frame() gets to add events between scans.
        QTest::qWait(5);
    }
}

int WsPeer::count(const QString& name) const {
    // Counts since the last clear(), whether wait_event() has handed the events out or not, and
    // does not wait.
    return static_cast<int>(std::count_if(_events.begin(), _events.end(),
                                          [&](const Event& e) { return e.name == name; }));
}

std::optional<QJsonObject> WsPeer::last(const QString& name) const {
    // Searches from the newest back and leaves the event for wait_event() to hand out.
    for (auto it = _events.rbegin(); it != _events.rend(); ++it)
        if (it->name == name) return it->payload;
    return std::nullopt;
}

bool WsPeer::wait_closed(int timeout_ms) {
    // A socket already closed sends no further signal, so waiting for one would use up the whole
    // timeout.
    if (_socket.state() == QAbstractSocket::UnconnectedState) return true;
    QSignalSpy closed(&_socket, &QWebSocket::disconnected);
    return closed.wait(timeout_ms) || _socket.state() == QAbstractSocket::UnconnectedState;
}

} // namespace vorta::server::testing
