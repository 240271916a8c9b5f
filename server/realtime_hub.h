#pragma once
// The realtime channel, server side: Engine.IO sessions over WebSocket with Socket.IO events,
// rooms for the lobby, each table and each game, presence, and the pushes the lobby asks for.

#include "accounts.h"
#include "game_service.h"
#include "lobby.h"
#include "notifier.h"
#include "rate_limits.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QWebSocket>
#include <memory>
#include <unordered_map>

namespace vorta::server {

struct HubConfig {
    int ping_interval_ms = 25000;
    int ping_timeout_ms = 20000;
    int max_payload = 64 * 1024;
    int max_chat_length = 300;
    // Presence changes within this window go out as one push: a burst of connects would
    // otherwise send the whole list to the whole lobby once per connect.
    int presence_delay_ms = 100;
};

class RealtimeHub final : public QObject, public Notifier {
    Q_OBJECT
public:
    RealtimeHub(Accounts& accounts, Lobby& lobby, GameService& games, HubConfig config,
                QObject* parent = nullptr);
    ~RealtimeHub() override;

    void accept(std::unique_ptr<QWebSocket> socket);
    // Without one, chat is not limited.
    void set_limiter(RateLimiter* limiter) { _limiter = limiter; }
    int connection_count() const { return static_cast<int>(_connections.size()); }

    void table_changed(const Table& table) override;
    void game_changed(const Game& game, bool just_started) override;
    void table_removed(const QString& table_id, const QString& game_id) override;
    void sign_ins_ended(const QStringList& token_hashes) override;

private:
    struct Connection;
    void on_frame(Connection& c, const QString& text);
    void on_event(Connection& c, const QString& name, const QJsonValue& arg,
                  std::optional<qint64> ack_id);
    QString handle_event(Connection& c, const QString& name, const QJsonObject& payload);
    void drop(QWebSocket* socket);
    void join_room(Connection& c, const QString& room);
    void leave_room(Connection& c, const QString& room);
    void send_to_room(const QString& room, const QString& frame);
    void send(Connection& c, const QString& frame);
    QJsonObject presence_payload();
    void schedule_presence();
    void push_presence();
    QString display_name(const QString& user_id) const;
    // "table:state" with the table document, written as text once for every recipient.
    QString table_state_frame(const Table& table) const;

    Accounts& _accounts;
    Lobby& _lobby;
    GameService& _games;
    HubConfig _config;
    RateLimiter* _limiter = nullptr;
    std::unordered_map<QWebSocket*, std::unique_ptr<Connection>> _connections;
    QHash<QString, QSet<Connection*>> _rooms;
    QTimer _presence_timer;
    bool _presence_dirty = true;
    QJsonObject _presence_cache;
    QJsonObject _presence_sent; // what the lobby room heard last
};

} // namespace vorta::server
