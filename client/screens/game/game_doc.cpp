/*
 * Turns the server's game JSON into plain records and answers questions about seats from them.
 * read_game takes the outer document and passes its engine state to read_engine, which reads the
 * nested players, melds and set results through the small readers above it. Those readers give a
 * missing or mistyped field its default, so later code needs no JSON checks. The snapshot holds
 * two player lists, one of people and bots and one of engine state, joined only by seat number;
 * the GameSnapshot methods search them anew on each call.
 */
#include "game_doc.h"

#include "client/screens/screen_texts.h"
#include "client/services/json_read.h"
#include "game_texts.h"
#include "protocol/names.h"

namespace vorta::game {

namespace doc = protocol::doc;
namespace {

using services::json_array;
using services::json_bool;
using services::json_int;
using services::json_object;
using services::json_text;

// A missing key yields an undefined QJsonValue, which fails each type test below just as a null
// does.
QJsonValue at(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key));
}
int int_at(const QJsonObject& o, const char* key, int fallback = 0) {
    return json_int(at(o, key), fallback);
}
bool bool_at(const QJsonObject& o, const char* key) {
    return json_bool(at(o, key));
}

// Used for times such as `hold_until`: Unix milliseconds are too large for a 32-bit int, while a
// double holds them exactly.
double number_at(const QJsonObject& o, const char* key) {
    const QJsonValue v = at(o, key);
    return v.isDouble() ? v.toDouble() : 0.0;
}

// A present integer, or nothing for a missing key, a null or another type.
std::optional<int> optional_int(const QJsonObject& o, const char* key) {
    // Keeps a sent 0 apart from no value, so the `value_or` fallbacks in EngineDoc replace only an
    // absent barrier.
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

// Unlike cards_at, this keeps one number per entry, so positions in the result match those in the
// document.
std::vector<int> ints_at(const QJsonValue& v) {
    std::vector<int> out;
    for (const QJsonValue& n : json_array(v))
        out.push_back(json_int(n));
    return out;
}

SetResultDoc read_set_result(const QJsonObject& o) {
    SetResultDoc r;
    r.set_no = int_at(o, doc::set_no);
    for (const QJsonValue& v : json_array(at(o, doc::scores))) {
        const QJsonObject row = json_object(v);
        r.scores.push_back({int_at(row, doc::seat, -1), int_at(row, doc::score),
                            json_object(at(row, doc::breakdown))});
    }
    r.cumulative = ints_at(at(o, doc::cumulative));
    r.winner_seat = int_at(o, doc::winner_seat, -1);
    r.reason = json_text(at(o, doc::reason));
    return r;
}

PlayerDoc read_player(const QJsonObject& o) {
    PlayerDoc p;
    p.seat = int_at(o, doc::seat, -1);
    p.hand = cards_at(at(o, doc::hand));
    // Needs `p.hand` filled first: the fallback counts the cards that were kept, without entries
    // that were not texts.
    p.hand_count = int_at(o, doc::hand_count, int(p.hand.size()));
    p.opened = bool_at(o, doc::opened);
    p.went_double = bool_at(o, doc::went_double);
    p.played_turn = bool_at(o, doc::played_turn);
    p.double_pers = int_at(o, doc::double_pers);
    return p;
}

GamePlayerRecord read_game_player(const QJsonObject& o) {
    GamePlayerRecord r;
    r.seat = int_at(o, doc::seat, -1);
    r.name = json_text(at(o, doc::name));
    r.is_ai = bool_at(o, doc::is_ai);
    r.ai_name = json_text(at(o, doc::ai_name));
    r.surrendered = bool_at(o, doc::surrendered);
    r.away = bool_at(o, doc::away);
    r.hold_until = number_at(o, doc::hold_until);
    r.stand_in = bool_at(o, doc::stand_in);
    const QJsonValue user = at(o, doc::user);
    // The user may be something other than an object, such as a bare id; seat_name then has no
    // username to show and uses a general text.
    r.user_is_object = user.isObject();
    if (r.user_is_object) {
        const QJsonValue name = user.toObject().value(QLatin1String(doc::username));
        r.has_username = name.isString();
        r.username = json_text(name);
    }
    return r;
}

} // namespace

// The pointer leads into `players`, so it is valid only while this document lives and that vector
// is unchanged.
const PlayerDoc* EngineDoc::player(int seat) const {
    for (const PlayerDoc& p : players)
        if (p.seat == seat) return &p;
    return nullptr;
}

EngineDoc read_engine(const QJsonObject& e) {
    EngineDoc d;
    // Judged on the raw object: a state with even one key counts as present, although every field
    // read from it may be a default.
    d.empty = e.isEmpty();
    d.phase = json_text(at(e, doc::phase));
    d.current_set = int_at(e, doc::current_set);
    const QJsonObject rules = json_object(at(e, doc::rules));
    d.set_count = int_at(rules, doc::set_count);
    d.rules_baraj = optional_int(rules, doc::baraj);
    for (const QJsonValue& v : json_array(at(e, doc::players)))
        d.players.push_back(read_player(json_object(v)));
    d.current_turn_seat = int_at(e, doc::current_turn_seat, -1);
    d.turn_drawn = bool_at(e, doc::turn_drawn);
    d.turn_deadline = number_at(e, doc::turn_deadline);
    // Without a sent count, the length of the deck array stands in, whatever its entries are.
    d.deck_count = int_at(e, doc::deck_count, int(json_array(at(e, doc::deck)).size()));
    d.discard = cards_at(at(e, doc::discard));
    d.discard_locked = bool_at(e, doc::discard_locked);
    d.last_discard_by_double = bool_at(e, doc::last_discard_by_double);
    if (at(e, doc::ak_card).isString()) d.ak_card = at(e, doc::ak_card).toString().toStdString();
    for (const QJsonValue& v : json_array(at(e, doc::melds))) {
        const QJsonObject m = json_object(v);
        // Pushed even when it has no cards, so a meld's index here equals its index in the
        // document.
        d.melds.push_back({int_at(m, doc::owner, -1), cards_at(at(m, doc::cards))});
    }
    d.open_barrier = optional_int(e, doc::open_barrier);
    d.double_level = int_at(e, doc::double_level);
    d.isleme_this_turn = int_at(e, doc::isleme_this_turn);
    d.gosterge = json_text(at(e, doc::gosterge)).toStdString();
    d.gosterge_seat = optional_int(e, doc::gosterge_seat);
    d.gosterge_taken = bool_at(e, doc::gosterge_taken);
    d.gosterge_done = bool_at(e, doc::gosterge_done);
    d.scores = ints_at(at(e, doc::scores));
    d.last_set_result = read_set_result(json_object(at(e, doc::last_set_result)));
    // A missing list leaves the optional unset, while an empty array sets it to an empty vector,
    // so the two remain distinguishable.
    if (at(e, doc::set_end_hands).isArray()) {
        std::vector<SetEndHand> hands;
        for (const QJsonValue& v : json_array(at(e, doc::set_end_hands))) {
            const QJsonObject h = json_object(v);
            hands.push_back({int_at(h, doc::seat, -1), cards_at(at(h, doc::hand))});
        }
        d.set_end_hands = std::move(hands);
    }
    d.set_end_deadline = number_at(e, doc::set_end_deadline);
    for (const QJsonValue& v : json_array(at(e, doc::set_results)))
        d.set_results.push_back(read_set_result(json_object(v)));
    d.match_winner_seat = int_at(e, doc::match_winner_seat, -1);
    return d;
}

// The shared empty record lets callers read flags without a null check. The test for a negative
// seat matters because a player record without a seat is also read as -1 and would otherwise match
// a viewer who has none.
const PlayerDoc& GameSnapshot::me() const {
    static const PlayerDoc nobody;
    const PlayerDoc* p = my_seat >= 0 ? engine.player(my_seat) : nullptr;
    return p ? *p : nobody;
}

// The first record of the seat decides: its own name, then the bot's name, then the username, then
// a general text. The numbered empty-seat text appears only when no record has the seat.
QString GameSnapshot::seat_name(int seat) const {
    for (const GamePlayerRecord& p : players) {
        if (p.seat != seat) continue;
        if (!p.name.isEmpty()) return p.name;
        if (p.is_ai)
            return p.ai_name.isEmpty() ? QString::fromUtf8(screen_texts::DEFAULT_BOT_NAME)
                                       : p.ai_name;
        if (p.user_is_object && p.has_username) return p.username;
        return QString::fromUtf8(texts::SEAT_PERSON);
    }
    return QString::fromUtf8(texts::SEAT_EMPTY).arg(seat);
}

bool GameSnapshot::bot_plays_my_seat() const {
    for (const GamePlayerRecord& p : players)
        if (p.seat == my_seat) return p.stand_in;
    return false;
}

QString GameSnapshot::seat_mark(int seat, qint64 unix_ms) const {
    for (const GamePlayerRecord& p : players) {
        if (p.seat != seat) continue;
        if (p.stand_in) return QString::fromUtf8(texts::SEAT_STAND_IN);
        if (!p.away) return {};
        if (p.hold_until <= 0) return QString::fromUtf8(texts::SEAT_AWAY);
        // Whole seconds, counted as the turn timer counts them.
        const int left = int(std::max(0.0, p.hold_until / 1000.0 - double(unix_ms / 1000)));
        // With a hold ending at 61500 and the clock at 60900, the clock is cut to 60 whole
        // seconds, 61.5 - 60 leaves 1.5, and 1 is shown. A hold already past shows 0.
        return QString::fromUtf8(texts::SEAT_AWAY_LEFT).arg(left);
    }
    return {};
}

// Leaves `shuffle_checks` empty, since the game document is not where they come from.
GameSnapshot read_game(const QJsonObject& game, int my_seat) {
    GameSnapshot g;
    g.id = services::document_id(game);
    g.status = json_text(at(game, doc::status));
    g.table = services::uid_of(at(game, doc::table));
    for (const QJsonValue& v : json_array(at(game, doc::players)))
        if (v.isObject()) g.players.push_back(read_game_player(v.toObject()));
    g.engine = read_engine(json_object(at(game, doc::engine_state)));
    g.my_seat = my_seat;
    // A copy of the hand; it stays empty for a viewer without a seat or a seat the engine state
    // does not list.
    if (const PlayerDoc* p = my_seat >= 0 ? g.engine.player(my_seat) : nullptr) g.my_hand = p->hand;
    return g;
}

} // namespace vorta::game
