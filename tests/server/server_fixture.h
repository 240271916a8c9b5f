#pragma once
// A server on 127.0.0.1 port 0 with its own data folder, a blocking HTTP helper that waits on
// the reply's signal, and a WebSocket peer that speaks the channel's framing.

#include "server/server_app.h"
#include "stores_under_test.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <optional>

namespace vorta::server::testing {

struct Reply {
    int status = 0;
    QJsonObject json;
    QByteArray raw;
    QString error() const { return json.value(QStringLiteral("error")).toString(); }
};

inline QJsonObject table_of(const Reply& r) {
    return r.json.value(QStringLiteral("table")).toObject();
}
inline QJsonObject game_of(const Reply& r) {
    return r.json.value(QStringLiteral("game")).toObject();
}
inline QString id_of(const QJsonObject& o) {
    return o.value(QStringLiteral("_id")).toString();
}
inline bool ids_like(const QString& id) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{24}$"));
    return hex.match(id).hasMatch();
}

struct Account {
    QString token;
    QString id;
    QString name;
};

// One HTTP request to 127.0.0.1:`port`, waited for on the reply's signal.
Reply http_request(QNetworkAccessManager& net, quint16 port, const QByteArray& method,
                   const QString& path, const QJsonObject& body = {}, const QString& token = {});
Reply http_request_raw(QNetworkAccessManager& net, quint16 port, const QByteArray& method,
                       const QString& path, const QByteArray& body, const QString& token = {});
// The sign-up body of the account `name` (e-mail name@example.com, password "parola123").
QJsonObject sign_up_body(const QString& name);
// The log-in body of that account.
QJsonObject log_in_body(const QString& name);
Account account_of(const Reply& sign_in, const QString& name);
QString channel_url(quint16 port, const QString& token,
                    const QString& path = QStringLiteral("/socket.io/"));

class TestServer {
public:
    // `dir` keeps the data folder across a restart; empty makes a fresh one.
    explicit TestServer(std::function<void(ServerConfig&)> tweak = {});
    ~TestServer();

    // The first start takes a free port; a start after stop() listens on the port of the
    // first, as a restarted server does for the clients that know its address.
    bool start();
    void stop();
    bool restart() {
        stop();
        return start();
    }
    bool running() const { return _app != nullptr; }
    quint16 port() const { return _app ? _app->port() : 0; }
    // As the program's --grant-admin does: on the store of the stopped server, which hears
    // of it when it starts again.
    bool grant_admin_stopped(const QString& name);
    ServerApp& app() { return *_app; }
    QString data_dir() const { return _dir.path(); }
    // The store it runs on, the same across restarts.
    const TestStore& store();

    Reply request(const QByteArray& method, const QString& path, const QJsonObject& body = {},
                  const QString& token = {});
    Reply request_raw(const QByteArray& method, const QString& path, const QByteArray& body,
                      const QString& token = {});
    Account sign_up(const QString& name);
    Account log_in(const QString& name);
    void make_admin(const QString& name);
    // A new account "yonetici" that administers.
    Account sign_up_admin();
    // Creates a table of the given capacity for `creator` and returns its id.
    QString create_table(const Account& creator, int capacity = 4);
    // `last` takes the last free seat of the table; returns the id of the game that starts.
    QString fill_table(const QString& table_id, const Account& last);
    QString ws_url(const QString& token, const QString& path = QStringLiteral("/socket.io/")) const;

private:
    // The configuration of every start; false when there is no store.
    bool make_config(ServerConfig& config);

    QTemporaryDir _dir;
    quint16 _port = 0;
    std::optional<TestStore> _store;
    std::function<void(ServerConfig&)> _tweak;
    std::unique_ptr<ServerApp> _app;
    QNetworkAccessManager _net;
};

struct Event {
    QString name;
    QJsonObject payload;
};

class WsPeer : public QObject {
    Q_OBJECT
public:
    explicit WsPeer(bool answer_pings = true);
    ~WsPeer() override;

    // Opens the socket, waits for the open packet and, when `connect_ns`, for the namespace
    // confirmation. False when either did not come.
    bool open(const QString& url, bool connect_ns = true);
    void send(const QString& frame);
    void emit_event(const QString& name, const QJsonObject& payload = {});
    // Sends an event with an acknowledgement id and returns the server's answer.
    std::optional<QJsonObject> emit_with_ack(const QString& name, const QJsonObject& payload = {});
    // Every push before this call has arrived once it returns.
    bool sync();

    std::optional<QJsonObject> wait_event(const QString& name, int timeout_ms = 5000);
    int count(const QString& name) const;
    std::optional<QJsonObject> last(const QString& name) const;
    void clear() {
        _events.clear();
        _consumed.clear();
    }
    bool wait_closed(int timeout_ms = 5000);
    bool is_open() const { return _socket.state() == QAbstractSocket::ConnectedState; }

    QStringList frames; // every text frame received, in order
    QWebSocket& socket() { return _socket; }

private:
    void on_frame(const QString& text);
    QWebSocket _socket;
    bool _answer_pings;
    std::vector<Event> _events;
    std::vector<QJsonObject> _acks;
    qint64 _next_ack = 1;
    QHash<QString, int> _consumed; // per event name, how many wait_event has handed out
};

// A realtime peer signed in as `a`, its namespace joined; null when it could not connect.
inline std::unique_ptr<WsPeer> peer_of(TestServer& s, const Account& a) {
    auto p = std::make_unique<WsPeer>();
    if (!p->open(s.ws_url(a.token))) return nullptr;
    return p;
}

// Sends a room's event (a join) and waits for the server's answer to it: true when it took it.
inline bool enter(WsPeer& p, const QString& event, const QJsonObject& payload = {}) {
    const auto ack = p.emit_with_ack(event, payload);
    return ack && !ack->contains(QStringLiteral("error"));
}

} // namespace vorta::server::testing
