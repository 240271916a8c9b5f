#include "server_app.h"

#include "server/store/damaged_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vorta::server {

ServerApp::ServerApp(ServerConfig config, QObject* parent)
    : QObject(parent), _config(std::move(config)) {}

ServerApp::~ServerApp() {
    // The front and the hub hold sockets that refer to the services; they go first.
    if (_hub) _hub->begin_shutdown();
    _http.reset();
    _leases.reset();
    _relay.reset();
    _redis.reset();
    _hub.reset();
    if (_store_lock >= 0) ::close(_store_lock);
}

bool ServerApp::lock_store(const QString& database) {
    // Each process keeps its own working copy of the tables and games and writes it back as it
    // changes: two processes on one SQLite file would overwrite each other's changes unseen.
    // The lock is the kernel's, so a process that dies lets go of it at once.
    const QString path = database + QStringLiteral(".lock");
    _store_lock = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_store_lock < 0) {
        _error = QStringLiteral("cannot open the store's lock %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(_store_lock, LOCK_EX | LOCK_NB) == 0) return true;
    _error = QStringLiteral("the store %1 is in use by another vorta-server process (it holds %2); "
                            "several processes share one store on PostgreSQL only (--pg-host)")
                 .arg(database, path);
    ::close(_store_lock);
    _store_lock = -1;
    return false;
}

bool ServerApp::start(bool listen) {
    if (!init_sodium()) {
        _error = QStringLiteral("libsodium could not be initialised");
        return false;
    }
    SqlStoreConfig db = _config.database;
    if (db.database.isEmpty()) {
        if (!QDir().mkpath(_config.data_dir)) {
            _error = QStringLiteral("cannot create the data folder %1").arg(_config.data_dir);
            return false;
        }
        db.database = QDir(_config.data_dir).filePath(QStringLiteral("vorta.sqlite"));
    }
    // SQLite takes an empty file for a new database; here it is a store that lost its
    // content, and starting afresh over it would bury that.
    if (db.driver == u"QSQLITE") {
        const QFileInfo file(db.database);
        if (file.exists() && file.size() == 0) {
            _error = QStringLiteral("the store %1 is empty (0 bytes): restore it from a backup, "
                                    "or remove it to begin a new store")
                         .arg(db.database);
            return false;
        }
        if (!lock_store(db.database)) return false;
    }
    _store = std::make_unique<SqlStore>(db);
    if (!_store->open()) {
        _error = QStringLiteral("cannot open the store: %1").arg(_store->last_error());
        return false;
    }
    // A process of a cluster holds no table before it takes one: it loads the running games as
    // every process does, and runs the timers only of those whose tables it takes.
    if (_config.redis) {
        _lease_owner = TableLeases::new_owner();
        if (!_store->hold_leases(LeaseHolder{_lease_owner, QString(), _config.leases.lease_ms},
                                 [this](const QStringList& lost) {
                                     if (_leases) _leases->store_lost(lost);
                                 })) {
            _error = QStringLiteral("cannot keep the tables' leases: %1").arg(_store->last_error());
            return false;
        }
    }
    StoredState state;
    if (!_store->load(state)) {
        _error = QStringLiteral("cannot read the store: %1").arg(_store->last_error());
        return false;
    }
    for (const QString& line : set_aside_damaged(*_store, state))
        qWarning("vorta-server: %s", qPrintable(line));
    auto hasher =
        _config.hasher ? _config.hasher : std::make_shared<const PasswordHasher>(_config.passwords);
    _accounts =
        std::make_unique<Accounts>(*_store, std::move(hasher), _config.clock, _config.hash_queue);
    _accounts->set_session_idle_ms(_config.session_idle_ms);
    _games = std::make_unique<GameService>(*_store, _config.clock, _config.game_seeds);
    _games->set_seat_hold_ms(_config.seat_hold_ms);
    _games->set_contribution_wait(_config.contribution_wait_ms);
    _lobby = std::make_unique<Lobby>(*_store, *_accounts, *_games, _config.clock);
    _accounts->load(state);
    _games->load(state);
    _lobby->load(state);
    _limiter = std::make_unique<RateLimiter>(_config.limits, _config.clock);
    _api = std::make_unique<Api>(*_accounts, *_lobby, *_games);
    _api->set_limiter(_limiter.get());
    _hub = std::make_unique<RealtimeHub>(*_accounts, *_lobby, *_games, _config.hub);
    Notifier* notifier = _hub.get();
    if (_config.redis) {
        _accounts->set_read_through(true);
        _redis = std::make_unique<RedisLink>(*_config.redis, _config.redis_channel);
        _relay = std::make_unique<ClusterRelay>(*_hub, *_accounts, *_lobby, *_games, *_redis,
                                                _config.presence_beat);
        notifier = _relay.get();
        _leases = std::make_unique<TableLeases>(*_store, *_lobby, *_games, *_hub, *_relay,
                                                _lease_owner, _config.leases);
        _api->set_owner_call(
            [this](const QString& table_id, const ApiRequest& request, const Api::Reply& reply) {
                return _leases->owner_call(table_id, request, reply);
            });
    }
    _lobby->set_notifier(notifier);
    _hub->set_notifier(notifier);
    _api->set_notifier(notifier);
    _api->set_invited([this](const QString& user_id) { _hub->tell_invited(user_id); });
    _hub->set_limiter(_limiter.get());
    if (_relay) _relay->share_limits(*_limiter);
    if (!listen) return true;

    FrontSettings front{_config.prefix, _config.hub.max_payload, _config.front_limits, nullptr};
    if (!_config.web_root.isEmpty()) {
        QString why;
        front.web_root = WebRoot::open(_config.web_root, _config.prefix, &why);
        if (!front.web_root) {
            _error = QStringLiteral("cannot serve the page's files: %1").arg(why);
            return false;
        }
    }
    _http = make_front(*_api, *_hub, front);
    _port = _http->listen_on(_config.address, _config.port);
    if (_port == 0) {
        _error = QStringLiteral("cannot listen on %1:%2")
                     .arg(_config.address.toString())
                     .arg(_config.port);
        return false;
    }
    if (_redis) _redis->start();
    if (_leases) {
        QString host = _config.advertise_host;
        if (host.isEmpty())
            host = _config.address == QHostAddress::Any ||
                           _config.address == QHostAddress::AnyIPv6 ||
                           _config.address == QHostAddress::AnyIPv4
                       ? QStringLiteral("127.0.0.1")
                       : _config.address.toString();
        if (host.contains(u':')) host = u'[' + host + u']';
        _leases->start(QStringLiteral("http://%1:%2").arg(host).arg(_port));
    }
    // Turn timers of running games move on without anybody asking.
    if (_config.engine_timers) {
        _engine_timer.setSingleShot(true);
        _engine_timer.setTimerType(Qt::PreciseTimer);
        connect(&_engine_timer, &QTimer::timeout, this, &ServerApp::step_games);
        _games->set_due_listener([this](qint64 first_due) { arm_engine_timer(first_due); });
        arm_engine_timer(_games->next_due());
    }
    return true;
}

void ServerApp::hand_over() {
    if (_leases) _leases->hand_over();
}

void ServerApp::arm_engine_timer(qint64 first_due, qint64 at_least_ms) {
    if (first_due <= 0) {
        _engine_timer.stop();
        return;
    }
    // Looked at again within a second whatever the due time says: a clock set back must not
    // hold the games up for as long as it went back.
    constexpr qint64 longest_wait_ms = 1000;
    const qint64 wait =
        std::max({std::min(first_due - _config.clock(), longest_wait_ms), at_least_ms, qint64{0}});
    _engine_timer.start(static_cast<int>(wait));
}

void ServerApp::step_games() {
    const auto share = static_cast<std::size_t>(std::max(_config.engine_games_per_turn, 1));
    // Games left due after their share go at the next turn of the loop, after the requests
    // that came meanwhile; games whose write failed wait a little before they try again.
    if (_lobby->advance_games(share)) {
        _engine_timer.start(0);
        return;
    }
    const qint64 first = _games->next_due();
    const bool failed = first > 0 && first <= _config.clock();
    arm_engine_timer(first, failed ? _config.engine_retry_ms : 0);
}

} // namespace vorta::server
