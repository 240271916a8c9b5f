#include "game.h"

#include "json_text.h"
#include "state_json.h"
#include "protocol/names.h"
#include "rules/online/lay_off.h"
#include "texts.h"

namespace vorta::engine {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}
QLatin1String latin(std::string_view s) {
    return QLatin1String(s.data(), static_cast<qsizetype>(s.size()));
}

const char* phase_name(Phase p) {
    switch (p) {
    case Phase::Playing:
        return "playing";
    case Phase::SetEnd:
        return "setEnd";
    case Phase::GameEnd:
        return "gameEnd";
    }
    return "playing";
}

// Reads a move's payload. A field of the wrong JSON type makes the payload malformed (the
// request is wrong, not the move); a text that names no card is a card the hand lacks.
struct Payload {
    const QJsonObject& params;
    const char* malformed = nullptr; // the first field of the wrong type
    QString unknown_card;            // the first text that names no card

    bool absent(const QJsonValue& v) const { return v.isUndefined() || v.isNull(); }
    void wrong_type(const char* key) {
        if (!malformed) malformed = key;
    }
    CardIx card_of(const QJsonValue& v, const char* key) {
        if (!v.isString()) {
            wrong_type(key);
            return NO_CARD;
        }
        const CardIx c = card_from_id(v.toString().toStdString());
        if (c == NO_CARD && unknown_card.isEmpty()) unknown_card = v.toString();
        return c;
    }
    CardIx card(const char* key) {
        const QJsonValue v = params.value(QLatin1String(key));
        return absent(v) ? NO_CARD : card_of(v, key);
    }
    // Whole numbers, also as text; -1 when absent.
    int index(const char* key) {
        const QJsonValue v = params.value(QLatin1String(key));
        if (absent(v)) return -1;
        if (v.isDouble()) return v.toInt(-1);
        bool ok = false;
        const int n = v.isString() ? v.toString().toInt(&ok) : -1;
        if (!ok) wrong_type(key);
        return ok ? n : -1;
    }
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
                                 uint64_t seed, int64_t now_ms, std::string* refusal) {
    if (std::string why = refused_rule(rules); !why.empty()) {
        if (refusal) *refusal = std::move(why);
        return std::nullopt;
    }
    std::array<SeatInfo, SEATS> infos;
    for (int s = 0; s < SEATS; ++s) {
        SeatInfo& si = infos[static_cast<size_t>(s)];
        if (s < static_cast<int>(seats.size())) {
            const Seating& sp = seats[static_cast<size_t>(s)];
            si.is_ai = sp.is_ai;
            si.user_id = sp.user_id.toStdString();
            si.name = sp.name.toStdString();
            si.ai_name = sp.ai_name.toStdString();
        } else {
            si.is_ai = true;
        }
        if (si.is_ai && si.ai_name.empty())
            si.ai_name = texts::fill(texts::BOT_NAME, {std::to_string(s + 1)});
    }
    Game g;
    g._engine.start(rules, infos, seed, now_ms);
    g._engine.take_events();
    return g;
}

MoveResult Game::apply(int seat, const QString& action, const QJsonObject& params, int64_t now_ms) {
    namespace key = protocol::move_key;
    const std::optional<Action> a = action_from_name(action.toStdString());
    if (!a) return {false, q(texts::fill(texts::UNKNOWN_MOVE, {action.toStdString()}))};
    Move m;
    m.action = *a;
    Payload p{params, nullptr, {}};
    switch (*a) {
    case Action::KAGITAT:
    case Action::GOSTAL:
        m.card = p.card(key::card_id);
        break;
    case Action::ISLE: {
        m.card = p.card(key::card_id);
        m.meld = p.index(key::meld_idx);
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
        m.mode_cift = p.text(key::mode, {}) == QLatin1String(key::mode_double);
        m.groups = p.groups(key::groups);
        break;
    default:
        break;
    }
    if (p.malformed) return {false, q(texts::fill(texts::BAD_PARAMS, {p.malformed})), true};
    if (!p.unknown_card.isEmpty())
        return {false,
                q(texts::fill(texts::CARD_NOT_IN_HAND, {p.unknown_card.left(40).toStdString()}))};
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

QString Game::status() const {
    return _engine.state().phase == Phase::GameEnd ? QStringLiteral("finished")
                                                   : QStringLiteral("playing");
}

int Game::seat_of_user(const QString& user_id) const {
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
    return write_view(-1, true);
}

QByteArray Game::write_view(int seat, bool all_hands) const {
    const EngineState& st = _engine.state();
    JsonText w;
    w.open('{');
    w.key("phase").text(std::string(phase_name(st.phase)));
    w.key("currentSet").integer(st.current_set);
    w.key("rules").open('{');
    w.key("setCount").integer(st.rules.set_count);
    w.key("baraj").integer(st.rules.baraj);
    w.key("kdv").boolean(st.rules.escalating);
    w.key("moveSecs").integer(st.rules.move_secs);
    w.close('}');
    w.key("players").open('[');
    for (int s = 0; s < SEATS; ++s) {
        const PlayerState& p = st.players[static_cast<size_t>(s)];
        w.open('{');
        w.key("seat").integer(s);
        w.key("handCount").integer(static_cast<int64_t>(p.hand.size()));
        w.key("opened").boolean(p.opened);
        w.key("wentDouble").boolean(p.went_double);
        w.key("playedTurn").boolean(p.played_turn);
        w.key("doublePers").integer(p.double_pers);
        if (all_hands || s == seat) w.key("hand").cards(p.hand);
        w.close('}');
    }
    w.close(']');
    w.key("currentTurnSeat").integer(st.current_turn_seat);
    w.key("turnDrawn").boolean(st.turn_drawn);
    w.key("turnDeadline").integer(st.turn_deadline);
    w.key("deckCount").integer(static_cast<int64_t>(st.deck.size()));
    w.key("discard").open('[');
    for (const DiscardEntry& d : st.discard)
        w.card(d.card);
    w.close(']');
    w.key("discardLocked").boolean(!st.discard.empty() && st.discard.back().locked);
    w.key("lastDiscardByDouble").boolean(!st.discard.empty() && st.discard.back().by_double);
    w.key("akCard").card(st.ak_card);
    w.key("melds");
    write_melds(w, st.melds);
    w.key("openBarrier").integer(st.open_barrier);
    w.key("doubleLevel").integer(st.double_level);
    w.key("islemeThisTurn").integer(st.isleme_this_turn);
    if (st.gosterge == NO_CARD)
        w.key("gosterge").text(std::string());
    else
        w.key("gosterge").card(st.gosterge);
    if (st.gosterge_seat >= 0)
        w.key("gostergeSeat").integer(st.gosterge_seat);
    else
        w.key("gostergeSeat").null();
    w.key("gostergeTaken").boolean(st.gosterge_taken);
    w.key("gostergeDone").boolean(st.gosterge_done);
    w.key("scores").ints(st.scores);
    if (st.set_results.empty()) {
        w.key("lastSetResult").open('{');
        w.close('}');
    } else {
        w.key("lastSetResult");
        write_set_result(w, st.set_results.back());
    }
    if (st.phase == Phase::SetEnd && st.show_set_end_hands) {
        w.key("setEndHands").open('[');
        for (int s = 0; s < SEATS; ++s) {
            w.open('{');
            w.key("seat").integer(s);
            w.key("hand").cards(st.set_end_hands[static_cast<size_t>(s)]);
            w.close('}');
        }
        w.close(']');
        w.key("setEndDeadline").integer(st.set_end_deadline);
    } else {
        w.key("setEndHands").null();
        w.key("setEndDeadline").integer(0);
    }
    w.key("setResults").open('[');
    for (const SetResult& r : st.set_results)
        write_set_result(w, r);
    w.close(']');
    w.key("matchWinnerSeat").integer(st.match_winner_seat);
    w.close('}');
    return QByteArray::fromStdString(w.out);
}

std::vector<Event> Game::take_events() {
    return _engine.take_events();
}

} // namespace vorta::engine
