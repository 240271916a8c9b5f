#include "client/services/game_state.h"

#include "client/services/auth.h"
#include "client/services/endpoints.h"
#include "client/services/json_read.h"
#include "client/services/result_record.h"
#include "client/services/screen_router.h"
#include "client/services/texts.h"
#include "protocol/names.h"

namespace vorta::services {
namespace {

// A reason the server gave, or the fallback when it gave none.
QString reason_or(const QJsonObject& payload, const char* fallback) {
    const QString reason = json_text(payload.value(QLatin1String("reason")));
    return reason.isEmpty() ? QString::fromUtf8(fallback) : reason;
}

} // namespace

GameState::GameState(Auth& auth, NetworkClient& net, QObject* parent)
    : QObject(parent), _auth(auth), _net(net) {
    connect(&net, &NetworkClient::event_received, this, &GameState::handle_event);
    net.channel().set_room_source([this] { return RoomIds{current_game_id, current_table_id}; });
}

void GameState::set_game(const QJsonObject& game) {
    // A push and a move's reply travel apart, so the state of an earlier change can come
    // after that of a later one (a contribution to the shuffle, sent by this client on its
    // own, is such a change): a document of the game held that is older than it is not taken.
    const auto version_of = [](const QJsonObject& g) {
        return g.value(QLatin1String(protocol::doc::version)).toInteger(0);
    };
    if (document_id(game) == document_id(_game) && !document_id(game).isEmpty() &&
        version_of(game) > 0 && version_of(game) < version_of(_game))
        return;
    // The count of watchers is of one game: another starts from none until the server says.
    if (document_id(game) != document_id(_game)) watchers = 0;
    _game = game;
    _engine = json_object(game.value(QLatin1String("engineState")));
    const QString id = document_id(_game);
    if (id.isEmpty()) return;
    _shuffle.observe(id, _engine, admin_watch || watching ? -1 : my_seat());
    if (const std::optional<ShuffleWatch::Contribution> due = _shuffle.take_due()) {
        const int set_no = due->set_no;
        _net.post(endpoints::game_move(id),
                  {{QLatin1String(protocol::move_request::action),
                    QLatin1String(protocol::action::KATKI)},
                   {QLatin1String(protocol::move_request::payload),
                    QJsonObject{{QLatin1String(protocol::move_key::set_no), set_no},
                                {QLatin1String(protocol::move_key::contribution), due->hex}}}},
                  this, [this, set_no](const QJsonObject& result) {
                      if (is_failure(result)) _shuffle.refused(set_no);
                  });
    }
}

void GameState::leave_game() {
    for (const QString& id : {current_game_id, document_id(_game)})
        if (!id.isEmpty()) _left_games.insert(id);
    current_game_id.clear();
    clear_game();
}

void GameState::send_move(const QString& action, const QJsonObject& payload, const QObject* context,
                          NetworkClient::ResultHandler done) {
    _net.post(endpoints::game_move(current_game_id),
              {{QLatin1String(protocol::move_request::action), action},
               {QLatin1String(protocol::move_request::payload), payload}},
              context, std::move(done));
}

QString GameState::_uid_of(const QJsonValue& reference) {
    return uid_of(reference);
}

bool GameState::is_me(const QJsonValue& reference) const {
    const QString me = _auth.user_record().id();
    return !me.isEmpty() && uid_of(reference) == me;
}

int GameState::my_seat() const {
    if (_auth.user_record().id().isEmpty()) return -1;
    for (const PlayerRecord& p : game_doc().players())
        if (is_me(p.raw.value(QLatin1String("user")))) return p.seat();
    return -1;
}

QStringList GameState::hand() const {
    const int seat = my_seat();
    if (seat < 0) return {};
    return engine_view().hand_of(seat);
}

bool GameState::is_my_turn() const {
    // A watcher or a user without a seat never has the turn, also when the engine
    // names no turn seat (both would read -1).
    const int seat = my_seat();
    return seat >= 0 && engine_view().current_turn_seat() == seat;
}

void GameState::handle_event(const QString& name, const QJsonObject& payload) {
    if (name == QLatin1String(protocol::event::table_state)) {
        table = json_object(payload.value(QLatin1String("table")));
        current_table_id = document_id(table);
        emit state_changed();
    } else if (name == QLatin1String(protocol::event::game_state)) {
        // The server goes on pushing a game after the user has surrendered it (the seat
        // is a bot's now); it must not come back as the current game.
        const QJsonObject game = json_object(payload.value(QLatin1String("game")));
        if (_left_games.contains(document_id(game))) return;
        set_game(game);
        current_game_id = document_id(_game);
        emit state_changed();
    } else if (name == QLatin1String(protocol::event::game_move) ||
               name == QLatin1String(protocol::event::lobby_update)) {
        emit state_changed();
    } else if (name == QLatin1String(protocol::event::game_watchers)) {
        if (payload.value(QLatin1String(protocol::event_key::game_id)).toString() !=
            current_game_id)
            return;
        watchers = payload.value(QLatin1String(protocol::event_key::count)).toInt();
        emit state_changed();
    } else if (name == QLatin1String(protocol::event::game_chat)) {
        emit chat_received(payload);
    } else if (name == QLatin1String(protocol::event::table_killed)) {
        on_table_killed(payload);
    } else if (name == QLatin1String(protocol::event::force_logout)) {
        on_force_logout(payload);
    }
}

void GameState::on_table_killed(const QJsonObject& payload) {
    pending_notice = reason_or(payload, texts::table_killed_notice);
    current_table_id.clear();
    current_game_id.clear();
    table = QJsonObject{};
    clear_game();
    admin_watch = false;
    watching = false;
    if (_router) _router->switch_to(OnlineScreen::lobby, SwitchTiming::now);
}

void GameState::on_force_logout(const QJsonObject& payload) {
    _auth.pending_message = reason_or(payload, texts::forced_logout_message);
    _net.disconnect_socket();
    _auth.logout();
    admin_watch = false;
    watching = false;
    if (_router) _router->switch_to(OnlineScreen::login, SwitchTiming::now);
}

} // namespace vorta::services
