#pragma once
// The pushes of a process that runs in a cluster. Every change a process makes is delivered
// to its own members at once, as in a single process, and published once on the cluster's
// channel; every other process reads the changed table or game anew from the store (the one
// truth they share) and delivers it to its own members of the room. A forced logout and the
// game's chat lines travel the same way. While Redis is away a process still delivers its own
// changes to its own members; once it is back, each process reads the tables and games of
// its rooms anew and sends their current documents to its members, so that nobody is left
// with a state that missed a change.

#include "redis_link.h"
#include "server/realtime/realtime_hub.h"
#include "server/services/lobby.h"
#include "server/services/notifier.h"
#include "server/services/rate_limits.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>

namespace vorta::server {

// Presence across the processes: each tells the others when a user comes online at it or
// goes, and every `beat_ms` the whole list of its users, which stands in for the lot. The
// users of a process not heard from for `beats_to_expire` beats (it died) are taken as gone.
struct PresenceBeat {
    int beat_ms = 10000;
    int beats_to_expire = 3;
};

class ClusterRelay final : public QObject, public Notifier {
    Q_OBJECT
public:
    ClusterRelay(RealtimeHub& hub, Accounts& accounts, Lobby& lobby, GameService& games,
                 RedisLink& link, PresenceBeat beat = {}, QObject* parent = nullptr);
    ~ClusterRelay() override;

    void table_changed(const Table& table) override;
    void game_changed(const GameRecord& game, bool just_started) override;
    void table_removed(const QString& table_id, const QString& game_id) override;
    void sign_ins_ended(const QStringList& token_hashes) override;
    void signed_out(const QString& token_hash) override;

    // The limits count across the processes: what this one's limiter lets through is told
    // to the others, a batch at a time, and what they let through is charged to it.
    void share_limits(RateLimiter& limiter);

    // Tells the others that this process stops and has let go of its tables.
    void publish_handover();
    // Called when another process says so.
    void set_handover_listener(std::function<void()> listener) {
        _handover_listener = std::move(listener);
    }

    // Messages this process took from others and acted on.
    quint64 heard() const { return _heard; }

private:
    void publish(const char* kind, QJsonObject message);
    void received(const QByteArray& message);
    // After Redis was away: the current documents of every room held here, read anew.
    void resend_rooms();

    RealtimeHub& _hub;
    Accounts& _accounts;
    Lobby& _lobby;
    GameService& _games;
    RedisLink& _link;
    const QString _node; // this process, so that it skips its own messages
    bool _was_connected = false;
    quint64 _heard = 0;
    std::function<void()> _handover_listener;
    RateLimiter* _limiter = nullptr;
    // Presence of the others, by process: its users, and when it was last heard of.
    void publish_presence_list();
    void heard_presence(const QString& node, const QStringList& users, bool whole);
    void expire_presence();
    struct Remote {
        QSet<QString> users;
        qint64 heard_at = 0;
    };
    QHash<QString, Remote> _remote;
    const PresenceBeat _beat;
    QTimer _beat_timer;
    QElapsedTimer _since_start;
    QHash<QString, QPair<int, int>> _spent; // budget -> (per minute, tries), not yet published
    QTimer _spent_timer;
};

} // namespace vorta::server
