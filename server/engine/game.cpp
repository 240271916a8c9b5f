/*
 * Turns requests that arrive as Qt strings and JSON into typed moves for the rules engine, and
 * writes the engine's state out as the JSON text that players receive. A move's parameters are
 * read through Payload, which notes problems instead of stopping, so that apply can refuse a bad
 * request before the engine is touched. The engine answers with a text, and an empty one means
 * success. Both views come from one writer, which decides there what a seat may see.
 */
#include "game.h"

#include "json_text.h"
#include "protocol/names.h"
#include "rules/online/lay_off.h"
#include "state_json.h"
#include "texts.h"

namespace vorta::engine {

namespace doc = protocol::doc;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}
// The result points into `s` and copies nothing, so the characters behind `s` must outlive it.
QLatin1String latin(std::string_view s) {
    return QLatin1String(s.data(), static_cast<qsizetype>(s.size()));
}

const char* phase_name(Phase p) {
    switch (p) {
    case Phase::Playing:
        return protocol::phase::playing;
    case Phase::SetEnd:
        return protocol::phase::set_end;
    case Phase::GameEnd:
        return protocol::phase::game_end;
    }
    // Reached only if `p` holds a value outside the enum.
    return protocol::phase::playing;
}

// Reads a move's payload. A field of the wrong JSON type makes the payload malformed (the
// request is wrong, not the move); a text that names no card is a card the hand lacks.
struct Payload {
    // A reference: the object passed in must live as long as this Payload.
    const QJsonObject& params;
    const char* malformed = nullptr; // the first field of the wrong type
    QString unknown_card;            // the first text that names no card

    // A key that is missing and a key sent as null count the same.
    bool absent(const QJsonValue& v) const { return v.isUndefined() || v.isNull(); }
    void wrong_type(const char* key) {
        if (!malformed) malformed = key;
    }
    // Both failures return NO_CARD; only `malformed` and `unknown_card` tell them apart, so a
    // caller has to look at these before it uses the card.
    CardIx card_of(const QJsonValue& v, const char* key) {
        if (!v.isString()) {
            wrong_type(key);
            return NO_CARD;
        }
        const CardIx c = card_from_id(v.toString().toStdString());
        if (c == NO_CARD && unknown_card.isEmpty()) unknown_card = v.toString();
        return c;
    }
    // An absent card sets neither flag: the move goes on to the engine with NO_CARD, and the
    // engine has to judge it.
    CardIx card(const char* key) {
        const QJsonValue v = params.value(QLatin1String(key));
        return absent(v) ? NO_CARD : card_of(v, key);
    }
    // Whole numbers, also as text; -1 when absent.
    int index(const char* key) {
        const QJsonValue v = params.value(QLatin1String(key));
        if (absent(v)) return -1;
        // A number that is not whole or does not fit an int, such as 2.5, becomes -1 without being
        // marked malformed; the text "2.5" does not parse and is marked.
        if (v.isDouble()) return v.toInt(-1);
        bool ok = false;
        // `ok` stays false for a value that is neither number nor text, so a boolean or an object
        // is marked malformed as well.
        const int n = v.isString() ? v.toString().toInt(&ok) : -1;
        if (!ok) wrong_type(key);
        return ok ? n : -1;
    }
    // A wrong type also yields the fallback, so the caller can read on and check `malformed` once
    // at the end.
    QString text(const char* key, const QString& fallback) {
        const QJsonValue v = params.value(QLatin1String(key));
        if (absent(v)) return fallback;
        if (!v.isString()) wrong_type(key);
        return v.toString(fallback);
    }
    std::vector<std::vector<CardIx>> groups(const char* key) {
        std::vector<std::vector<CardIx>> out;
        const QJsonValue v = params.value(QLatin1String(key));
        if (absent(v)) return out;
        if (!v.isArray()) wrong_type(key);
        // toArray() of a value that is no array is empty, so wrong types need no early exit. For
        // [["H-10#1"], 5] the result is two groups, the second one empty, and the payload is
        // marked malformed.
        for (const QJsonValue& gv : v.toArray()) {
            if (!gv.isArray()) wrong_type(key);
            std::vector<CardIx>& g = out.emplace_back();
            for (const QJsonValue& cv : gv.toArray())
                g.push_back(card_of(cv, key));
        }
        return out;
    }
};

} // namespace

std::optional<Game> Game::create(const TableRules& rules, const std::vector<Seating>& seats,
                                 uint64_t seed, int64_t now_ms, std::string* refusal,
                                 const ShuffleStart& shuffle) {
    // Checked before any seat is filled in, so a refused table leaves nothing behind. `refusal`
    // may be null when the caller does not want the reason.
    if (std::string why = refused_rule(rules); !why.empty()) {
        if (refusal) *refusal = std::move(why);
        return std::nullopt;
    }
    std::array<SeatInfo, SEATS> infos;
    for (int s = 0; s < SEATS; ++s) {
        SeatInfo& si = infos[static_cast<size_t>(s)];
        // Seats are filled by position and entries beyond the fourth are ignored. With two
        // entries, seats 2 and 3 become bots.
        if (s < static_cast<int>(seats.size())) {
            const Seating& sp = seats[static_cast<size_t>(s)];
            si.is_ai = sp.is_ai;
            si.user_id = sp.user_id.toStdString();
            si.name = sp.name.toStdString();
            si.ai_name = sp.ai_name.toStdString();
        } else {
            si.is_ai = true;
        }
        // Applies to listed bots without a name too. The number shown counts from one: the bot at
        // seat 2 is given 3.
        if (si.is_ai && si.ai_name.empty())
            si.ai_name = texts::fill(texts::BOT_NAME, {std::to_string(s + 1)});
    }
    Game g;
    g._engine.start(rules, infos, seed, now_ms, shuffle);
    // Drops the events raised by the start itself, so the caller's first take_events() returns
    // only what happens after creation.
    g._engine.take_events();
    return g;
}

MoveResult Game::apply(int seat, const QString& action, const QJsonObject& params, int64_t now_ms) {
    namespace key = protocol::move_key;
    // Handled before the lookup of turn moves, because a contribution goes to the engine's
    // contribute() and never becomes a Move.
    if (action == QLatin1String(protocol::action::KATKI)) {
        Payload p{params, nullptr, {}};
        const int set_no = p.index(key::set_no);
        const QString given = p.text(key::contribution, {});
        if (p.malformed) return {false, q(texts::fill(texts::BAD_PARAMS, {p.malformed})), true};
        const std::string err = _engine.contribute(seat, set_no, given.toStdString(), now_ms);
        return {err.empty(), q(err)};
    }
    const std::optional<Action> a = action_from_name(action.toStdString());
    // An unknown move name is an ordinary refusal: `malformed` stays false, as it speaks only of
    // the payload.
    if (!a) return {false, q(texts::fill(texts::UNKNOWN_MOVE, {action.toStdString()}))};
    Move m;
    m.action = *a;
    Payload p{params, nullptr, {}};
    // Only the fields that the chosen move uses are read; the others keep Move's defaults, and a
    // surplus field of the wrong type goes unnoticed.
    switch (*a) {
    case Action::KAGITAT:
    case Action::GOSTAL:
        m.card = p.card(key::card_id);
        break;
    case Action::ISLE: {
        m.card = p.card(key::card_id);
        m.meld = p.index(key::meld_idx);
        // Without a position the card goes to the POS_SON end, which leaves `place` at its
        // default.
        const QString pos = p.text(key::position, latin(online_rules::POS_SON));
        if (pos == latin(online_rules::POS_BAS))
            m.place = Place::Bas;
        else if (pos != latin(online_rules::POS_SON) && !p.malformed)
            return {false, q(texts::BAD_POSITION)};
        break;
    }
    case Action::JOKERAL:
        m.card = p.card(key::give_card);
        m.meld = p.index(key::meld_idx);
        break;
    case Action::ELAC:
    case Action::DEVAMAC:
        // Any other mode, or none, means a normal opening; an unknown text here is not refused.
        m.mode_cift = p.text(key::mode, {}) == QLatin1String(key::mode_double);
        m.groups = p.groups(key::groups);
        break;
    default:
        break;
    }
    // Comes before the check for unknown cards, so a payload with both faults is reported as
    // malformed. Neither refusal has changed the game, since the engine is first called below.
    if (p.malformed) return {false, q(texts::fill(texts::BAD_PARAMS, {p.malformed})), true};
    if (!p.unknown_card.isEmpty())
        return {false,
                q(texts::fill(texts::CARD_NOT_IN_HAND, {p.unknown_card.left(40).toStdString()}))};
    // From here on the engine alone decides whether the move is allowed.
    const std::string err = _engine.apply(seat, m, now_ms);
    return {err.empty(), q(err)};
}

MoveResult Game::surrender(int seat, int64_t now_ms) {
    const std::string err = _engine.surrender(seat, now_ms);
    return {err.empty(), q(err)};
}

void Game::advance(int64_t now_ms) {
    _engine.advance(now_ms);
}

void Game::pause_for(int64_t ms) {
    EngineState& st = _engine.mutable_state();
    // Zero means that the deadline is not running, and adding to it would start one. With `ms`
    // 2000 a turn deadline of 5000 becomes 7000, while a `bot_due` of 0 stays 0. The holds in
    // `away_until` and `empty_until` are not moved.
    for (int64_t* deadline : {&st.turn_deadline, &st.bot_due, &st.set_end_deadline})
        if (*deadline > 0) *deadline += ms;
}

QString Game::status() const {
    return _engine.state().phase == Phase::GameEnd ? QLatin1String(protocol::status::finished)
                                                   : QLatin1String(protocol::status::playing);
}

int Game::seat_of_user(const QString& user_id) const {
    // An empty id must not match a person's seat that was stored without one.
    if (user_id.isEmpty()) return -1;
    for (int s = 0; s < SEATS; ++s)
        if (const SeatInfo& si = _engine.state().seats[static_cast<size_t>(s)];
            !si.is_ai && QAnyStringView::equal(user_id, QUtf8StringView(si.user_id)))
            return s;
    return -1;
}

QByteArray Game::view_text(int seat) const {
    return write_view(seat, false);
}

QByteArray Game::admin_view_text() const {
    // Seat -1 matches no player; the flag is what opens the hands.
    return write_view(-1, true);
}

// The order of calls matters: JsonText places commas by what was written last, so each key needs
// exactly one value after it and each open() its close().
QByteArray Game::write_view(int seat, bool all_hands) const {
    const EngineState& st = _engine.state();
    JsonText w;
    w.open('{');
    // A bare const char* would convert to more than one of the text() overloads, so the string is
    // made explicitly.
    w.key(doc::phase).text(std::string(phase_name(st.phase)));
    w.key(doc::current_set).integer(st.current_set);
    w.key(doc::rules).open('{');
    w.key(doc::set_count).integer(st.rules.set_count);
    w.key(doc::baraj).integer(st.rules.baraj);
    w.key(doc::kdv).boolean(st.rules.escalating);
    w.key(doc::move_secs).integer(st.rules.move_secs);
    w.close('}');
    w.key(doc::players).open('[');
    for (int s = 0; s < SEATS; ++s) {
        const PlayerState& p = st.players[static_cast<size_t>(s)];
        w.open('{');
        w.key(doc::seat).integer(s);
        w.key(doc::hand_count).integer(static_cast<int64_t>(p.hand.size()));
        w.key(doc::opened).boolean(p.opened);
        w.key(doc::went_double).boolean(p.went_double);
        w.key(doc::played_turn).boolean(p.played_turn);
        w.key(doc::double_pers).integer(p.double_pers);
        // The one place where hands in play are let out. For other seats the key is missing
        // altogether, not empty.
        if (all_hands || s == seat) w.key(doc::hand).cards(p.hand);
        w.close('}');
    }
    w.close(']');
    w.key(doc::current_turn_seat).integer(st.current_turn_seat);
    w.key(doc::turn_drawn).boolean(st.turn_drawn);
    w.key(doc::turn_deadline).integer(st.turn_deadline);
    // Only the number of cards is written, since the deck's order would reveal the coming draws.
    w.key(doc::deck_count).integer(static_cast<int64_t>(st.deck.size()));
    w.key(doc::discard).open('[');
    for (const DiscardEntry& d : st.discard)
        w.card(d.card);
    w.close(']');
    // The marks are written for the top card alone. The test for an empty pile must come first,
    // because back() on an empty vector is undefined.
    w.key(doc::discard_locked).boolean(!st.discard.empty() && st.discard.back().locked);
    w.key(doc::last_discard_by_double).boolean(!st.discard.empty() && st.discard.back().by_double);
    w.key(doc::ak_card).card(st.ak_card);
    w.key(doc::melds);
    write_melds(w, st.melds);
    w.key(doc::open_barrier).integer(st.open_barrier);
    w.key(doc::double_level).integer(st.double_level);
    w.key(doc::isleme_this_turn).integer(st.isleme_this_turn);
    // No card is written as an empty text here, whereas a missing seat below is written as null.
    if (st.gosterge == NO_CARD)
        w.key(doc::gosterge).text(std::string());
    else
        w.key(doc::gosterge).card(st.gosterge);
    if (st.gosterge_seat >= 0)
        w.key(doc::gosterge_seat).integer(st.gosterge_seat);
    else
        w.key(doc::gosterge_seat).null();
    w.key(doc::gosterge_taken).boolean(st.gosterge_taken);
    w.key(doc::gosterge_done).boolean(st.gosterge_done);
    w.key(doc::scores).ints(st.scores);
    // Before the first set has ended the result is an empty object, not null.
    if (st.set_results.empty()) {
        w.key(doc::last_set_result).open('{');
        w.close('}');
    } else {
        w.key(doc::last_set_result);
        write_set_result(w, st.set_results.back());
    }
    // Both conditions are needed to show every hand to everybody. Otherwise the hands are null and
    // the deadline is written as 0, whatever the state holds.
    if (st.phase == Phase::SetEnd && st.show_set_end_hands) {
        w.key(doc::set_end_hands).open('[');
        for (int s = 0; s < SEATS; ++s) {
            w.open('{');
            w.key(doc::seat).integer(s);
            w.key(doc::hand).cards(st.set_end_hands[static_cast<size_t>(s)]);
            w.close('}');
        }
        w.close(']');
        w.key(doc::set_end_deadline).integer(st.set_end_deadline);
    } else {
        w.key(doc::set_end_hands).null();
        w.key(doc::set_end_deadline).integer(0);
    }
    w.key(doc::set_results).open('[');
    for (const SetResult& r : st.set_results)
        write_set_result(w, r);
    w.close(']');
    w.key(doc::match_winner_seat).integer(st.match_winner_seat);
    // The next set's commitment while contributions are taken; its seed stays here.
    if (!st.shuffles.empty() && !st.shuffles.back().dealt) {
        w.key(doc::shuffle).open('{');
        w.key(doc::set_no).integer(st.shuffles.back().set_no);
        w.key(doc::commitment).text(st.shuffles.back().commitment);
        w.close('}');
    } else {
        w.key(doc::shuffle).null();
    }
    // The shuffles lie in set order, so the last match is the newest revealed one: with sets 1 and
    // 2 revealed and set 3 being played, set 2 is shown.
    const SetShuffle* shown = nullptr;
    for (const SetShuffle& sh : st.shuffles)
        if (sh.revealed) shown = &sh;
    if (shown) {
        w.key(doc::revealed_shuffle);
        write_shuffle(w, *shown, false);
    } else {
        w.key(doc::revealed_shuffle).null();
    }
    w.close('}');
    return QByteArray::fromStdString(w.out);
}

std::vector<Event> Game::take_events() {
    return _engine.take_events();
}

} // namespace vorta::engine
