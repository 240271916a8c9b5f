#pragma once
// One owner per table across the processes of a cluster. The owner holds the table's lease in
// the store (SqlStore's leases), renews all of its leases in one statement every few seconds,
// and is the only process that writes the table and its game and runs the game's timers and
// bots. A change asked of another process is handed to the owner by a direct HTTP call on the
// owner's own listener, whose address is in the lease, and the owner's reply is passed back as
// it is.
//
// A lease that expires (its owner died or stalls) is taken by the first process whose sweep
// finds it; that process reads the table and its game from the store, moves the game's
// deadlines by the time nobody ran it and runs its timers from then on. A process that stops
// gracefully lets go of its leases at once and says so through Redis, so that another takes
// them without waiting. A process that finds a lease lost (a write refused for its epoch, a
// renewal that no longer finds it) reads the table anew and stops its timers.

#include "cluster_relay.h"
#include "server/realtime/realtime_hub.h"
#include "server/services/api.h"
#include "server/services/game_service.h"
#include "server/services/lobby.h"
#include "server/store/sql_store.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

namespace vorta::server {

struct LeaseSettings {
    qint64 lease_ms = 10000; // how long a renewal holds
    int renew_ms = 2000;     // how often leases are renewed and expired ones looked for
    int forward_timeout_ms = 5000;
};

class TableLeases final : public QObject {
    Q_OBJECT
public:
    TableLeases(SqlStore& store, Lobby& lobby, GameService& games, RealtimeHub& hub,
                ClusterRelay& relay, QString owner, LeaseSettings settings,
                QObject* parent = nullptr);
    const QString& owner() const { return _owner; }

    // This process's name in the leases (LeaseHolder::owner), unique across the cluster and
    // its restarts: a new one for every process.
    static QString new_owner();
    // The store's lease holder must be on before the stored state is taken in, so that the
    // process runs no game's timers before it holds the game's table; `owner` is its name.
    // The store tells store_lost() of the tables it found lost.
    void store_lost(const QStringList& table_ids);
    // Once the process listens at `address`: renewals and sweeps begin, the first at once.
    void start(const QString& address);
    // Lets go of every lease now and tells the others.
    void hand_over();

    // Api::OwnerCall: hands a change of a table that another live process owns to it.
    bool owner_call(const QString& table_id, const ApiRequest& request, const Api::Reply& reply);

    // Takes the table's lease if it is free; true when the table is this process's now.
    bool take(const QString& table_id);
    // Renews the leases, lets go of lost ones and takes free ones.
    void tick();

    quint64 taken() const { return _taken; }
    quint64 handed() const { return _handed; }

private:
    void lost(const QStringList& table_ids, bool readable);
    void sweep();

    SqlStore& _store;
    Lobby& _lobby;
    GameService& _games;
    RealtimeHub& _hub;
    ClusterRelay& _relay;
    const LeaseSettings _settings;
    const QString _owner;
    QTimer _timer;
    QNetworkAccessManager _net;
    QStringList _lost; // told by the store, dealt with on the next turn of the loop
    quint64 _taken = 0;
    quint64 _handed = 0;
};

} // namespace vorta::server
