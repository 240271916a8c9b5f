#pragma once

// What the online screens show: the current table, the current game with its engine
// state, and the ids by which the channel rejoins its rooms. Hears every server event
// first, stores table and game pushes, and carries out the two server commands that
// act across screens ("table:killed", "force:logout").

#include "client/services/documents.h"
#include "client/services/network_client.h"
#include "client/services/shuffle_watch.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace vorta::services {

class Auth;
class ScreenRouter;

class GameState : public QObject {
    Q_OBJECT
public:
    // Subscribes to the events of `net` at once, so it hears every event before any
    // screen does, and gives the channel the rooms to rejoin.
    GameState(Auth& auth, NetworkClient& net, QObject* parent = nullptr);

    // Where the two cross-screen commands switch to; none until the shell sets it.
    void set_router(ScreenRouter* router) { _router = router; }

    // Fields the screens read and write directly.
    QString current_table_id;
    QString current_game_id;
    bool admin_watch = false;
    // Watching a game one does not play: its public state only, as anybody signed in may.
    bool watching = false;
    // How many watch the game shown, as the server last said.
    int watchers = 0;
    // The finished game the replay screen shows.
    QString history_game_id;
    QString pending_notice;
    // A private table's code the program was opened with (a link), for the lobby to join.
    QString pending_table_code;
    QJsonObject table;

    // The game and its engine state change together: `engine` is always the
    // `engineState` of `game` (empty when it has none).
    const QJsonObject& game() const { return _game; }
    const QJsonObject& engine() const { return _engine; }
    void set_game(const QJsonObject& game);
    void clear_game() { set_game({}); }
    // The user has left the current game for good (surrendered): it is forgotten, and what
    // the server still pushes about it is dropped, so that it never becomes current again.
    void leave_game();

    // The checks of the current game's sets whose seeds the server has revealed, by set
    // number. Every game document taken also gives the user's contribution to the next set's
    // shuffle, once, as soon as the server has committed to it.
    const std::map<int, fair::DealFault>& shuffle_checks() const { return _shuffle.checks(); }

    TableDoc table_doc() const { return TableDoc{table}; }
    GameDoc game_doc() const { return GameDoc{_game}; }
    EngineView engine_view() const { return EngineView{_engine}; }

    // POST the move of `current_game_id`; the caller applies the reply.
    void send_move(const QString& action, const QJsonObject& payload, const QObject* context,
                   NetworkClient::ResultHandler done);
    // A move without a payload (an empty record).
    void send_move(const QString& action, const QObject* context,
                   NetworkClient::ResultHandler done) {
        send_move(action, {}, context, std::move(done));
    }

    // The signed-in user's seat in `game`; -1 when none (also for a watching admin).
    int my_seat() const;
    // The signed-in user's cards from `engine`; empty when the user has no seat.
    QStringList hand() const;
    bool is_my_turn() const;
    // The id of a user reference: a bare id text, or an object's `_id`, else its `id`.
    static QString _uid_of(const QJsonValue& reference);
    // The reference names the signed-in user (and that user has an id).
    bool is_me(const QJsonValue& reference) const;

    // One server event; connected to `event_received` of Net.
    void handle_event(const QString& name, const QJsonObject& payload);

signals:
    void state_changed();
    void chat_received(const QJsonObject& msg);

private:
    void on_table_killed(const QJsonObject& payload);
    void on_force_logout(const QJsonObject& payload);

    Auth& _auth;
    NetworkClient& _net;
    ScreenRouter* _router = nullptr;
    QJsonObject _game;
    QJsonObject _engine;
    // Games the user has left; kept for the run, a handful of ids at most.
    QSet<QString> _left_games;
    ShuffleWatch _shuffle;
};

} // namespace vorta::services
