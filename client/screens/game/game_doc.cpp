#include "game_doc.h"

#include "client/screens/screen_texts.h"
#include "client/services/json_read.h"
#include "game_texts.h"

namespace vorta::game {
namespace {

using services::json_array;
using services::json_bool;
using services::json_int;
using services::json_object;
using services::json_text;

QJsonValue at(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)); }
int int_at(const QJsonObject& o, const char* key, int fallback = 0) { return json_int(at(o, key), fallback); }
bool bool_at(const QJsonObject& o, const char* key) { return json_bool(at(o, key)); }

double number_at(const QJsonObject& o, const char* key) {
    const QJsonValue v = at(o, key);
    return v.isDouble() ? v.toDouble() : 0.0;
}

// A present integer, or nothing for a missing key, a null or another type.
std::optional<int> optional_int(const QJsonObject& o, const char* key) {
    const QJsonValue v = at(o, key);
    if (!v.isDouble()) return std::nullopt;
    return json_int(v);
}

// Card ids are texts; any other entry is dropped rather than guessed at.
CardList cards_at(const QJsonValue& v) {
    CardList out;
    for (const QJsonValue& c : json_array(v))
        if (c.isString()) out.push_back(c.toString().toStdString());
    return out;
}

std::vector<int> ints_at(const QJsonValue& v) {
    std::vector<int> out;
    for (const QJsonValue& n : json_array(v)) out.push_back(json_int(n));
    return out;
}

SetResult read_set_result(const QJsonObject& o) {
    SetResult r;
    r.set_no = int_at(o, "setNo");
    for (const QJsonValue& v : json_array(at(o, "scores"))) {
        const QJsonObject row = json_object(v);
        r.scores.push_back({int_at(row, "seat", -1), int_at(row, "score"), json_object(at(row, "breakdown"))});
    }
    r.cumulative = ints_at(at(o, "cumulative"));
    r.winner_seat = int_at(o, "winnerSeat", -1);
    r.reason = json_text(at(o, "reason"));
    return r;
}

PlayerState read_player(const QJsonObject& o) {
    PlayerState p;
    p.seat = int_at(o, "seat", -1);
    p.hand = cards_at(at(o, "hand"));
    p.hand_count = int_at(o, "handCount", int(p.hand.size()));
    p.opened = bool_at(o, "opened");
    p.went_double = bool_at(o, "wentDouble");
    p.played_turn = bool_at(o, "playedTurn");
    p.double_pers = int_at(o, "doublePers");
    return p;
}

GamePlayerRecord read_game_player(const QJsonObject& o) {
    GamePlayerRecord r;
    r.seat = int_at(o, "seat", -1);
    r.name = json_text(at(o, "name"));
    r.is_ai = bool_at(o, "isAI");
    r.ai_name = json_text(at(o, "aiName"));
    r.surrendered = bool_at(o, "surrendered");
    const QJsonValue user = at(o, "user");
    r.user_is_object = user.isObject();
    if (r.user_is_object) {
        const QJsonValue name = user.toObject().value(QLatin1String("username"));
        r.has_username = name.isString();
        r.username = json_text(name);
    }
    return r;
}

} // namespace

const PlayerState* EngineDoc::player(int seat) const {
    for (const PlayerState& p : players)
        if (p.seat == seat) return &p;
    return nullptr;
}

EngineDoc read_engine(const QJsonObject& e) {
    EngineDoc d;
    d.empty = e.isEmpty();
    d.phase = json_text(at(e, "phase"));
    d.current_set = int_at(e, "currentSet");
    const QJsonObject rules = json_object(at(e, "rules"));
    d.set_count = int_at(rules, "setCount");
    d.rules_baraj = optional_int(rules, "baraj");
    for (const QJsonValue& v : json_array(at(e, "players"))) d.players.push_back(read_player(json_object(v)));
    d.current_turn_seat = int_at(e, "currentTurnSeat", -1);
    d.turn_drawn = bool_at(e, "turnDrawn");
    d.turn_deadline = number_at(e, "turnDeadline");
    d.deck_count = int_at(e, "deckCount", int(json_array(at(e, "deck")).size()));
    d.discard = cards_at(at(e, "discard"));
    d.discard_locked = bool_at(e, "discardLocked");
    d.last_discard_by_double = bool_at(e, "lastDiscardByDouble");
    if (at(e, "akCard").isString()) d.ak_card = at(e, "akCard").toString().toStdString();
    for (const QJsonValue& v : json_array(at(e, "melds"))) {
        const QJsonObject m = json_object(v);
        d.melds.push_back({int_at(m, "owner", -1), cards_at(at(m, "cards"))});
    }
    d.open_barrier = optional_int(e, "openBarrier");
    d.double_level = int_at(e, "doubleLevel");
    d.isleme_this_turn = int_at(e, "islemeThisTurn");
    d.gosterge = json_text(at(e, "gosterge")).toStdString();
    d.gosterge_seat = optional_int(e, "gostergeSeat");
    d.gosterge_taken = bool_at(e, "gostergeTaken");
    d.gosterge_done = bool_at(e, "gostergeDone");
    d.scores = ints_at(at(e, "scores"));
    d.last_set_result = read_set_result(json_object(at(e, "lastSetResult")));
    if (at(e, "setEndHands").isArray()) {
        std::vector<SetEndHand> hands;
        for (const QJsonValue& v : json_array(at(e, "setEndHands"))) {
            const QJsonObject h = json_object(v);
            hands.push_back({int_at(h, "seat", -1), cards_at(at(h, "hand"))});
        }
        d.set_end_hands = std::move(hands);
    }
    d.set_end_deadline = number_at(e, "setEndDeadline");
    for (const QJsonValue& v : json_array(at(e, "setResults"))) d.set_results.push_back(read_set_result(json_object(v)));
    d.match_winner_seat = int_at(e, "matchWinnerSeat", -1);
    return d;
}

const PlayerState& GameSnapshot::me() const {
    static const PlayerState nobody;
    const PlayerState* p = my_seat >= 0 ? engine.player(my_seat) : nullptr;
    return p ? *p : nobody;
}

QString GameSnapshot::seat_name(int seat) const {
    for (const GamePlayerRecord& p : players) {
        if (p.seat != seat) continue;
        if (!p.name.isEmpty()) return p.name;
        if (p.is_ai) return p.ai_name.isEmpty() ? QString::fromUtf8(screen_texts::DEFAULT_BOT_NAME) : p.ai_name;
        if (p.user_is_object && p.has_username) return p.username;
        return QString::fromUtf8(texts::SEAT_PERSON);
    }
    return QString::fromUtf8(texts::SEAT_EMPTY).arg(seat);
}

GameSnapshot read_game(const QJsonObject& game, int my_seat) {
    GameSnapshot g;
    g.id = services::document_id(game);
    g.status = json_text(at(game, "status"));
    g.table = services::uid_of(at(game, "table"));
    for (const QJsonValue& v : json_array(at(game, "players")))
        if (v.isObject()) g.players.push_back(read_game_player(v.toObject()));
    g.engine = read_engine(json_object(at(game, "engineState")));
    g.my_seat = my_seat;
    if (const PlayerState* p = my_seat >= 0 ? g.engine.player(my_seat) : nullptr) g.my_hand = p->hand;
    return g;
}

} // namespace vorta::game
