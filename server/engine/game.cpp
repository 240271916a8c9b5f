#include "game.h"

#include "json_text.h"
#include "state_json.h"
#include "texts.h"

namespace vorta::engine {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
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

QJsonObject breakdown_json(const Breakdown& b) {
    QJsonObject o{{"durum", q(b.durum)},
                  {"taban", b.taban},
                  {"eldeki", b.eldeki},
                  {"carpan", b.carpan},
                  {"islerCeza", b.isler_ceza}};
    if (b.bonus != 0) o["bonus"] = b.bonus;
    if (b.cekilme_ceza != 0) o["cekilmeCeza"] = b.cekilme_ceza;
    return o;
}

QJsonArray ints_json(const std::array<int, SEATS>& v) {
    QJsonArray a;
    for (int x : v)
        a.append(x);
    return a;
}

// Reads a card id from a payload field; NO_CARD with *bad set when it is not one.
CardIx read_card(const QJsonObject& params, const char* key, QString* bad) {
    const QJsonValue v = params.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return NO_CARD;
    const CardIx c = v.isString() ? card_from_id(v.toString().toStdString()) : NO_CARD;
    if (c == NO_CARD) *bad = v.isString() ? v.toString() : QStringLiteral("?");
    return c;
}

int read_int(const QJsonValue& v, int fallback) {
    if (v.isDouble()) return v.toInt(fallback);
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().toInt(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

} // namespace

QJsonObject set_result_json(const SetResult& r) {
    QJsonArray rows;
    for (const ScoreRow& row : r.scores)
        rows.append(QJsonObject{{"seat", row.seat},
                                {"score", row.score},
                                {"breakdown", breakdown_json(row.breakdown)}});
    return QJsonObject{{"setNo", r.set_no},
                       {"scores", rows},
                       {"cumulative", ints_json(r.cumulative)},
                       {"winnerSeat", r.winner_seat},
                       {"reason", q(r.reason)}};
}

Game Game::create(const QJsonObject& table_rules, const std::vector<Seating>& seats, uint64_t seed,
                  int64_t now_ms) {
    TableRules r;
    const int sets = read_int(table_rules.value("setCount"), r.set_count);
    if (sets >= 1 && sets <= 99) r.set_count = sets;
    const int baraj = read_int(table_rules.value("baraj"), r.baraj);
    if (baraj >= 1 && baraj <= 500) r.baraj = baraj;
    if (table_rules.value("kdv").isBool()) r.kdv = table_rules.value("kdv").toBool();
    const int secs = read_int(table_rules.value("moveSecs"), r.move_secs);
    if (secs >= 5 && secs <= 600) r.move_secs = secs;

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
        if (si.is_ai && si.ai_name.empty()) si.ai_name = "Bot " + std::to_string(s + 1);
    }
    Game g;
    g._engine.start(r, infos, seed, now_ms);
    g._engine.take_events();
    return g;
}

MoveResult Game::apply(int seat, const QString& action, const QJsonObject& params, int64_t now_ms) {
    const std::optional<Action> a = action_from_name(action.toStdString());
    if (!a) return {false, q(texts::fill(texts::UNKNOWN_MOVE, {action.toStdString()}))};
    Move m;
    m.action = *a;
    QString bad;
    switch (*a) {
    case Action::KAGITAT:
    case Action::GOSTAL:
        m.card = read_card(params, "cardId", &bad);
        break;
    case Action::ISLE: {
        m.card = read_card(params, "cardId", &bad);
        m.meld = read_int(params.value("meldIdx"), -1);
        const QString pos = params.value("position").toString(QStringLiteral("son"));
        if (pos == QLatin1String("bas"))
            m.place = Place::Bas;
        else if (pos == QLatin1String("son"))
            m.place = Place::Son;
        else
            return {false, q(texts::BAD_POSITION)};
        break;
    }
    case Action::JOKERAL:
        m.card = read_card(params, "giveCard", &bad);
        m.meld = read_int(params.value("meldIdx"), -1);
        break;
    case Action::ELAC:
    case Action::DEVAMAC: {
        m.mode_cift = params.value("mode").toString() == QLatin1String("cift");
        const QJsonArray groups = params.value("groups").toArray();
        for (const QJsonValue& gv : groups) {
            std::vector<CardIx> g;
            for (const QJsonValue& cv : gv.toArray()) {
                const CardIx c =
                    cv.isString() ? card_from_id(cv.toString().toStdString()) : NO_CARD;
                if (c == NO_CARD) {
                    bad = cv.isString() ? cv.toString() : QStringLiteral("?");
                    break;
                }
                g.push_back(c);
            }
            if (!bad.isEmpty()) break;
            m.groups.push_back(std::move(g));
        }
        break;
    }
    default:
        break;
    }
    if (!bad.isEmpty())
        return {false, q(texts::fill(texts::CARD_NOT_IN_HAND, {bad.left(40).toStdString()}))};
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
    const std::string id = user_id.toStdString();
    for (int s = 0; s < SEATS; ++s)
        if (_engine.state().seats[static_cast<size_t>(s)].user_id == id) return s;
    return -1;
}

QJsonArray Game::player_records() const {
    QJsonArray a;
    for (int s = 0; s < SEATS; ++s) {
        const SeatInfo& si = _engine.state().seats[static_cast<size_t>(s)];
        QJsonObject o{{"seat", s}, {"name", q(si.name)}, {"isAI", si.is_ai}};
        if (!si.user_id.empty()) o["user"] = q(si.user_id);
        if (si.is_ai) o["aiName"] = q(si.ai_name);
        a.append(o);
    }
    return a;
}

QJsonObject Game::view_for(int seat) const {
    return with_own_hand(hidden_view(), seat);
}

QJsonObject Game::with_own_hand(QJsonObject hidden, int seat) const {
    if (seat < 0 || seat >= SEATS) return hidden;
    QJsonArray players = hidden.take(QStringLiteral("players")).toArray();
    QJsonObject own = players[seat].toObject();
    own[QStringLiteral("hand")] =
        cards_json(_engine.state().players[static_cast<size_t>(seat)].hand);
    players[seat] = own;
    hidden[QStringLiteral("players")] = players;
    return hidden;
}
QJsonObject Game::admin_view() const {
    return view(-1, true);
}

QJsonObject Game::document_for(int seat, const QString& game_id, const QString& table_id) const {
    return QJsonObject{{"_id", game_id},
                       {"status", status()},
                       {"table", table_id},
                       {"players", player_records()},
                       {"engineState", view_for(seat)}};
}

QJsonObject Game::view(int seat, bool all_hands) const {
    const EngineState& st = _engine.state();
    QJsonObject e;
    e["phase"] = phase_name(st.phase);
    e["currentSet"] = st.current_set;
    e["rules"] = QJsonObject{{"setCount", st.rules.set_count},
                             {"baraj", st.rules.baraj},
                             {"kdv", st.rules.kdv},
                             {"moveSecs", st.rules.move_secs}};
    QJsonArray players;
    for (int s = 0; s < SEATS; ++s) {
        const PlayerState& p = st.players[static_cast<size_t>(s)];
        QJsonObject o{{"seat", s},
                      {"handCount", static_cast<int>(p.hand.size())},
                      {"opened", p.opened},
                      {"wentDouble", p.went_double},
                      {"playedTurn", p.played_turn},
                      {"doublePers", p.double_pers}};
        if (all_hands || s == seat) o["hand"] = cards_json(p.hand);
        players.append(o);
    }
    e["players"] = players;
    e["currentTurnSeat"] = st.current_turn_seat;
    e["turnDrawn"] = st.turn_drawn;
    e["turnDeadline"] = static_cast<double>(st.turn_deadline);
    e["deckCount"] = static_cast<int>(st.deck.size());
    QJsonArray discard;
    for (const DiscardEntry& d : st.discard)
        discard.append(card_json(d.card));
    e["discard"] = discard;
    e["discardLocked"] = !st.discard.empty() && st.discard.back().locked;
    e["lastDiscardByDouble"] = !st.discard.empty() && st.discard.back().by_double;
    e["akCard"] = card_json(st.ak_card);
    QJsonArray melds;
    for (const Meld& m : st.melds)
        melds.append(QJsonObject{{"owner", m.owner}, {"cards", cards_json(m.cards)}});
    e["melds"] = melds;
    e["openBarrier"] = st.open_barrier;
    e["doubleLevel"] = st.double_level;
    e["islemeThisTurn"] = st.isleme_this_turn;
    e["gosterge"] = st.gosterge == NO_CARD ? QJsonValue(QString()) : card_json(st.gosterge);
    e["gostergeSeat"] =
        st.gosterge_seat >= 0 ? QJsonValue(st.gosterge_seat) : QJsonValue(QJsonValue::Null);
    e["gostergeTaken"] = st.gosterge_taken;
    e["gostergeDone"] = st.gosterge_done;
    e["scores"] = ints_json(st.scores);
    const QJsonArray results = results_json();
    e["lastSetResult"] = results.isEmpty() ? QJsonObject{} : results.last().toObject();
    if (st.phase == Phase::SetEnd && st.show_set_end_hands) {
        QJsonArray hands;
        for (int s = 0; s < SEATS; ++s)
            hands.append(QJsonObject{
                {"seat", s}, {"hand", cards_json(st.set_end_hands[static_cast<size_t>(s)])}});
        e["setEndHands"] = hands;
        e["setEndDeadline"] = static_cast<double>(st.set_end_deadline);
    } else {
        e["setEndHands"] = QJsonValue(QJsonValue::Null);
        e["setEndDeadline"] = 0;
    }
    e["setResults"] = results;
    e["matchWinnerSeat"] = st.match_winner_seat;
    return e;
}

QByteArray Game::view_text(int seat) const {
    const EngineState& st = _engine.state();
    JsonText w;
    w.open('{');
    w.key("phase").text(std::string(phase_name(st.phase)));
    w.key("currentSet").integer(st.current_set);
    w.key("rules").open('{');
    w.key("setCount").integer(st.rules.set_count);
    w.key("baraj").integer(st.rules.baraj);
    w.key("kdv").boolean(st.rules.kdv);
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
        if (s == seat) w.key("hand").cards(p.hand);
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

std::vector<QJsonObject> Game::take_events() {
    std::vector<QJsonObject> out;
    for (const Event& ev : _engine.take_events()) {
        QJsonObject o{{"seat", ev.seat}};
        switch (ev.kind) {
        case Event::Kind::Move:
            o["type"] = "move";
            o["action"] = action_name(ev.action);
            o["auto"] = ev.automatic;
            break;
        case Event::Kind::SetEnd:
            o["type"] = "setEnd";
            break;
        case Event::Kind::NewSet:
            o["type"] = "newSet";
            break;
        case Event::Kind::GameEnd:
            o["type"] = "gameEnd";
            break;
        case Event::Kind::Surrender:
            o["type"] = "surrender";
            break;
        }
        out.push_back(o);
    }
    return out;
}

} // namespace vorta::engine
