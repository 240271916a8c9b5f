#include "table_leases.h"

#include "server/common/ids.h"
#include "server/common/texts.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace vorta::server {

namespace {
// A request handed to its owner says so, with the owner's name: handed on by it again it
// could go round (a process restarted at the address of an owner that died is not that
// owner), so it is answered where it arrives, whatever that process holds by then.
const QString handed_to_key = QStringLiteral("vortaOwner");
} // namespace

TableLeases::TableLeases(SqlStore& store, Lobby& lobby, GameService& games, RealtimeHub& hub,
                         ClusterRelay& relay, QString owner, LeaseSettings settings,
                         QObject* parent)
    : QObject(parent), _store(store), _lobby(lobby), _games(games), _hub(hub), _relay(relay),
      _settings(settings), _owner(std::move(owner)) {
    _relay.set_handover_listener([this] { sweep(); });
    connect(&_timer, &QTimer::timeout, this, &TableLeases::tick);
}

QString TableLeases::new_owner() {
    return ids::new_token().left(24);
}

void TableLeases::store_lost(const QStringList& table_ids) {
    // Told from inside a change that failed: dealt with once it is over.
    if (_lost.isEmpty())
        QTimer::singleShot(0, this, [this] {
            QStringList ids;
            ids.swap(_lost);
            lost(ids, true);
        });
    _lost += table_ids;
}

void TableLeases::start(const QString& address) {
    _store.set_lease_address(address);
    _timer.start(_settings.renew_ms);
    tick();
}

void TableLeases::tick() {
    bool reached = false;
    const QStringList gone = _store.renew_leases(&reached);
    if (!gone.isEmpty()) lost(gone, reached);
    if (reached) sweep();
}

void TableLeases::sweep() {
    for (const QString& id : _store.free_leases())
        take(id);
}

bool TableLeases::take(const QString& table_id) {
    const std::optional<qint64> lost_ms = _store.take_lease(table_id);
    if (!lost_ms) return false;
    ++_taken;
    const Table* table = _lobby.refresh_table(table_id);
    _games.ownership_changed(table_id);
    if (!table) return true;
    qInfo("vorta-server: took table %s (%lld ms without an owner)", qPrintable(table_id),
          static_cast<long long>(*lost_ms));
    // The game stood still while nobody ran it: its player on turn gets that time back, and
    // every member hears the moved deadline.
    const GameRecord* game =
        table->current_game.isEmpty() ? nullptr : _games.find(table->current_game);
    if (game && _games.resume_after(game->id, *lost_ms)) _relay.game_changed(*game, false);
    return true;
}

void TableLeases::lost(const QStringList& table_ids, bool readable) {
    for (const QString& id : table_ids) {
        _games.ownership_changed(id);
        // Unreadable now, the store's copy is read once this process takes the table again.
        if (!readable) continue;
        qInfo("vorta-server: table %s is held by another process now", qPrintable(id));
        // The members here get the state the new owner stored, not what this process held.
        if (const Table* table = _lobby.refresh_table(id)) {
            _hub.table_changed(*table);
            if (!table->current_game.isEmpty())
                if (const GameRecord* game = _games.find(table->current_game))
                    _hub.deliver_game(*game, false, {});
        }
    }
}

void TableLeases::hand_over() {
    _timer.stop();
    if (_store.release_leases()) _relay.publish_handover();
}

bool TableLeases::owner_call(const QString& table_id, const ApiRequest& request,
                             const Api::Reply& reply) {
    if (table_id.isEmpty() || _store.holds_lease(table_id)) return false;
    if (request.query.hasQueryItem(handed_to_key)) return false;
    const std::optional<LeaseRow> lease = _store.lease_of(table_id);
    // Nobody holds it (a closed table, one that is not there, or an owner gone): this process
    // answers, and takes the table if it is open and free.
    if (!lease || lease->expired() || lease->owner == _owner) {
        take(table_id);
        return false;
    }
    QUrl url(lease->address);
    url.setPath(request.path);
    QUrlQuery query = request.query;
    query.addQueryItem(handed_to_key, lease->owner);
    url.setQuery(query);
    QNetworkRequest forward(url);
    forward.setTransferTimeout(_settings.forward_timeout_ms);
    forward.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!request.bearer_token.isEmpty())
        forward.setRawHeader("Authorization", "Bearer " + request.bearer_token.toLatin1());
    QNetworkReply* answer = _net.sendCustomRequest(forward, request.method, request.body);
    ++_handed;
    connect(answer, &QNetworkReply::finished, this, [answer, reply] {
        answer->deleteLater();
        const int status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0) {
            reply(Api::error_response(503, QString::fromUtf8(texts::table_owner_away)));
            return;
        }
        reply(ApiResponse{status, answer->readAll()});
    });
    return true;
}

} // namespace vorta::server
