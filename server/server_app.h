#pragma once
// The whole server in one object: store, services, realtime hub and HTTP front, wired
// together. main() builds one; tests build one per case on port 0.

#include "server/cluster/cluster_relay.h"
#include "server/cluster/redis_link.h"
#include "server/cluster/table_leases.h"
#include "server/front/front.h"
#include "server/realtime/realtime_hub.h"
#include "server/services/accounts.h"
#include "server/services/api.h"
#include "server/services/game_service.h"
#include "server/services/lobby.h"
#include "server/services/password_hasher.h"
#include "server/services/rate_limits.h"
#include "server/store/sql_store.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <memory>

namespace vorta::server {

struct ServerConfig {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 6060;
    QString data_dir = QStringLiteral("data");
    QString prefix;
    // The folder of the browser client's files, served at "/" (and under the prefix);
    // empty: none.
    QString web_root;
    FrontLimits front_limits;
    HubConfig hub;
    PasswordLimits passwords;
    HashQueueLimits hash_queue;
    qint64 session_idle_ms = default_session_idle_ms;
    RateLimits limits;
    std::shared_ptr<const PasswordHasher> hasher; // empty: argon2id with `passwords`
    SqlStoreConfig database; // an empty database name means data_dir/vorta.sqlite
    // One process of a cluster, whose pushes reach the others through Redis here.
    std::optional<RedisAddress> redis;
    QByteArray redis_channel = QByteArrayLiteral("vorta:pushes");
    // A cluster's leases: one owner per table. `advertise_host` is where the others reach this
    // process's listener; empty: the listening address (loopback when it listens on all).
    LeaseSettings leases;
    PresenceBeat presence_beat;
    QString advertise_host;
    // Whether the games' timers and bots run by themselves, each game woken when it falls
    // due. Tests that move the clock turn them off and step the games themselves.
    bool engine_timers = true;
    // A timer step whose write failed is tried again this much later.
    int engine_retry_ms = 25;
    // Games whose bots move in one go: the rest of the games due wait for the next turn of the
    // event loop, so that a crowd of games in step cannot hold up the requests that arrive
    // meanwhile (a person's move waited behind seventy bot turns, 18 ms).
    int engine_games_per_turn = 4;
    // How long a person's seat is held after their last connection to the game is gone,
    // before a bot plays it for them.
    qint64 seat_hold_ms = GameService::default_seat_hold_ms;
    Clock clock = system_clock();
    GameService::SeedSource
        game_seeds; // each new game's shuffle seed; empty: the system's random source
    // How long a new game's first deal waits for the people's contributions to its shuffle; a
    // client that sends none is not waited for longer. 0 deals at once, uncommitted.
    qint64 contribution_wait_ms = 3000;
};

class ServerApp final : public QObject {
    Q_OBJECT
public:
    explicit ServerApp(ServerConfig config, QObject* parent = nullptr);
    ~ServerApp() override;

    // Opens the store and, unless `listen` is false, starts listening. False with
    // error() set when anything failed.
    bool start(bool listen = true);
    QString error() const { return _error; }
    quint16 port() const { return _port; }

    Accounts& accounts() { return *_accounts; }
    Lobby& lobby() { return *_lobby; }
    Api& api() { return *_api; }
    RealtimeHub& hub() { return *_hub; }
    GameService& games() { return *_games; }
    // Empty unless the process runs in a cluster.
    RedisLink* redis() { return _redis.get(); }
    TableLeases* leases() { return _leases.get(); }
    ClusterRelay* relay() { return _relay.get(); }
    RateLimiter* limiter() { return _limiter.get(); }
    // A process of a cluster that stops lets go of its tables first, for another to take
    // them at once; nothing elsewhere.
    void hand_over();

private:
    ServerConfig _config;
    QString _error;
    quint16 _port = 0;
    std::unique_ptr<SqlStore> _store;
    std::unique_ptr<Accounts> _accounts;
    std::unique_ptr<GameService> _games;
    std::unique_ptr<Lobby> _lobby;
    std::unique_ptr<RateLimiter> _limiter;
    std::unique_ptr<Api> _api;
    std::unique_ptr<RealtimeHub> _hub;
    std::unique_ptr<RedisLink> _redis;
    std::unique_ptr<ClusterRelay> _relay;
    std::unique_ptr<TableLeases> _leases;
    QString _lease_owner;
    std::unique_ptr<Front> _http;
    // Wakes the games' timers when the first of them falls due.
    void arm_engine_timer(qint64 first_due, qint64 at_least_ms = 0);
    void step_games();
    QTimer _engine_timer;
    // Held while the process runs on a SQLite store: one process per store file.
    bool lock_store(const QString& database);
    int _store_lock = -1;
};

} // namespace vorta::server
