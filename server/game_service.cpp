#include "game_service.h"

#include "ids.h"
#include "texts.h"

#include <QJsonArray>

namespace vorta::server {

namespace {

const QString k_players = QStringLiteral("players");
const QString k_hand = QStringLiteral("hand");
const QString k_hand_count = QStringLiteral("handCount");
const QString k_seat = QStringLiteral("seat");

// Until the card engine is wired in, a started game holds this state: the table's rules and
// one empty record per seat, with the first seat on turn.
QJsonObject initial_engine_state(const Table& table) {
    QJsonArray players;
    QJsonArray scores;
    for (const Seat& s : table.seats) {
        players.append(QJsonObject{{k_seat, s.seat_index},
                                   {k_hand, QJsonArray()},
                                   {k_hand_count, 0},
                                   {QStringLiteral("opened"), false},
                                   {QStringLiteral("wentDouble"), false},
                                   {QStringLiteral("playedTurn"), false},
                                   {QStringLiteral("doublePers"), 0}});
        scores.append(0);
    }
    const int first_seat = table.seats.empty() ? -1 : table.seats.front().seat_index;
    return QJsonObject{{QStringLiteral("phase"), QStringLiteral("playing")},
                       {QStringLiteral("currentSet"), 1},
                       {QStringLiteral("rules"),
                        QJsonObject{{QStringLiteral("setCount"), table.rules.set_count},
                                    {QStringLiteral("baraj"), table.rules.min_baraj},
                                    {QStringLiteral("minMoveTime"), table.rules.min_move_time},
                                    {QStringLiteral("arttirmali"), table.rules.arttirmali}}},
                       {k_players, players},
                       {QStringLiteral("currentTurnSeat"), first_seat},
                       {QStringLiteral("turnDrawn"), false},
                       {QStringLiteral("turnDeadline"), 0},
                       {QStringLiteral("deckCount"), 0},
                       {QStringLiteral("discard"), QJsonArray()},
                       {QStringLiteral("melds"), QJsonArray()},
                       {QStringLiteral("openBarrier"), table.rules.min_baraj},
                       {QStringLiteral("doubleLevel"), 0},
                       {QStringLiteral("scores"), scores},
                       {QStringLiteral("setResults"), QJsonArray()},
                       {QStringLiteral("matchWinnerSeat"), -1}};
}

QJsonObject redact(const QJsonObject& engine, int own_seat) {
    QJsonObject view = engine;
    QJsonArray players = engine.value(k_players).toArray();
    for (qsizetype i = 0; i < players.size(); ++i) {
        QJsonObject p = players[i].toObject();
        if (p.value(k_seat).toInt(-1) == own_seat) continue;
        p[k_hand_count] = p.value(k_hand).toArray().size();
        p.remove(k_hand);
        players[i] = p;
    }
    view[k_players] = players;
    if (view.contains(QStringLiteral("deck"))) {
        view[QStringLiteral("deckCount")] = view.value(QStringLiteral("deck")).toArray().size();
        view.remove(QStringLiteral("deck"));
    }
    return view;
}

} // namespace

GameService::GameService(Store& store, Clock clock) : _store(store), _clock(std::move(clock)) {}

void GameService::load(const StoredState& state) {
    for (const Game& g : state.games)
        _games.emplace(g.id, g);
}

Game GameService::create_for(const Table& table) const {
    Game game;
    const qint64 now = _clock();
    game.id = ids::new_object_id(now / 1000);
    game.table_id = table.id;
    game.created_at = iso_of(now);
    game.updated_at = game.created_at;
    for (const Seat& s : table.seats) {
        GamePlayer p;
        p.seat = s.seat_index;
        p.user_id = s.user_id;
        p.is_ai = s.is_ai;
        p.ai_name = s.ai_name;
        game.players.push_back(p);
    }
    game.engine = initial_engine_state(table);
    return game;
}

void GameService::adopt(Game game) {
    const QString id = game.id;
    _games.insert_or_assign(id, std::move(game));
}

void GameService::forget_table(const QString& table_id) {
    std::erase_if(_games, [&](const auto& entry) { return entry.second.table_id == table_id; });
}

const Game* GameService::find(const QString& game_id) const {
    const auto it = _games.find(game_id);
    return it == _games.end() ? nullptr : &it->second;
}

const Game* GameService::active_game_of(const QString& user_id) const {
    for (const auto& [id, game] : _games)
        if (game.status == u"playing" && game.player_of_user(user_id)) return &game;
    return nullptr;
}

QJsonObject GameService::view_for(const Game& game, const QString& user_id) const {
    const GamePlayer* player = game.player_of_user(user_id);
    return redact(game.engine, player && !player->surrendered ? player->seat : -1);
}

QJsonObject GameService::full_view(const Game& game) const {
    return game.engine;
}

bool GameService::is_known_action(const QString& action) {
    static const QStringList actions = {
        QStringLiteral("DKAL"),      QStringLiteral("YAKAL"),     QStringLiteral("AKAL"),
        QStringLiteral("GERIAL"),    QStringLiteral("KAGITAT"),   QStringLiteral("ISLE"),
        QStringLiteral("JOKERAL"),   QStringLiteral("ELAC"),      QStringLiteral("DEVAMAC"),
        QStringLiteral("CIFTGIT"),   QStringLiteral("GOSTBENDE"), QStringLiteral("GOSTAL"),
        QStringLiteral("GOSTGERIAL")};
    return actions.contains(action);
}

Outcome<const Game*> GameService::move(const QString& game_id, const QString& user_id,
                                       const QString& action, const QJsonObject& payload) {
    Q_UNUSED(payload);
    const Game* game = find(game_id);
    if (!game) return refuse(404, texts::game_not_found);
    const GamePlayer* player = game->player_of_user(user_id);
    if (!player || player->surrendered) return refuse(403, texts::not_a_player);
    if (game->status != u"playing") return refuse(409, texts::game_over);
    if (!is_known_action(action))
        return Refusal{400, QString::fromUtf8(texts::unknown_action).arg(action.left(40))};
    if (game->engine.value(QStringLiteral("currentTurnSeat")).toInt(-1) != player->seat)
        return refuse(409, texts::not_your_turn);
    // The card engine decides moves; until it is wired in no move changes the state.
    return refuse(409, texts::engine_pending);
}

Outcome<GameService::SurrenderResult> GameService::prepare_surrender(const QString& game_id,
                                                                     const QString& user_id) const {
    const Game* found = find(game_id);
    if (!found) return refuse(404, texts::game_not_found);
    const GamePlayer* player = found->player_of_user(user_id);
    if (!player || player->surrendered) return refuse(403, texts::not_a_player);
    if (found->status != u"playing") return refuse(409, texts::game_over);
    SurrenderResult result;
    result.game = *found;
    result.seat = player->seat;
    result.bot_name = QString::fromUtf8(texts::bot_name).arg(player->seat + 1);
    bool person_left = false;
    for (GamePlayer& p : result.game.players) {
        if (p.seat == result.seat) {
            p.surrendered = true;
            p.is_ai = true;
            p.ai_name = result.bot_name;
        }
        person_left = person_left || !p.is_ai;
    }
    if (!person_left) {
        result.game.status = QStringLiteral("finished");
        result.game.engine[QStringLiteral("phase")] = QStringLiteral("gameEnd");
    }
    result.game.updated_at = iso_of(_clock());
    return result;
}

std::vector<QString> GameService::advance() {
    // No timers run until the card engine is wired in.
    return {};
}

} // namespace vorta::server
