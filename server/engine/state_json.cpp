// The whole engine state as JSON, so a game survives a restart. Reading is
// strict: a document that is not a whole, consistent game is refused.

#include "state_json.h"

#include "game.h"
#include "invariants.h"
#include "json_text.h"

namespace vorta::engine {

namespace {

constexpr int FORMAT_VERSION = 1;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Reading helpers: each sets ok to false on a value of the wrong shape.
struct Reader {
    bool ok = true;
    std::string what;

    void fail(const char* field) {
        if (ok) what = field;
        ok = false;
    }
    int integer(const QJsonObject& o, const char* key, int lo, int hi) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble()) {
            fail(key);
            return lo;
        }
        const double d = v.toDouble();
        if (d < lo || d > hi || d != static_cast<double>(static_cast<int64_t>(d))) {
            fail(key);
            return lo;
        }
        return static_cast<int>(d);
    }
    int64_t time(const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() > 9.0e15) {
            fail(key);
            return 0;
        }
        return static_cast<int64_t>(v.toDouble());
    }
    bool boolean(const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool()) fail(key);
        return v.toBool();
    }
    std::string text(const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString()) fail(key);
        return v.toString().toStdString();
    }
    CardIx card(const QJsonValue& v, const char* key, bool nullable) {
        if (nullable && v.isNull()) return NO_CARD;
        const CardIx c = v.isString() ? card_from_id(v.toString().toStdString()) : NO_CARD;
        if (c == NO_CARD) fail(key);
        return c;
    }
    std::vector<CardIx> cards(const QJsonValue& v, const char* key) {
        std::vector<CardIx> out;
        if (!v.isArray()) {
            fail(key);
            return out;
        }
        for (const QJsonValue& c : v.toArray())
            out.push_back(card(c, key, false));
        return out;
    }
};

} // namespace

void write_melds(JsonText& w, const std::vector<Meld>& melds) {
    w.open('[');
    for (const Meld& m : melds) {
        w.open('{');
        w.key("owner").integer(m.owner);
        w.key("cards").cards(m.cards);
        w.close('}');
    }
    w.close(']');
}

void write_set_result(JsonText& w, const SetResult& r) {
    w.open('{');
    w.key("setNo").integer(r.set_no);
    w.key("scores").open('[');
    for (const ScoreRow& row : r.scores) {
        w.open('{');
        w.key("seat").integer(row.seat);
        w.key("score").integer(row.score);
        const Breakdown& b = row.breakdown;
        w.key("breakdown").open('{');
        w.key("durum").text(b.durum);
        w.key("taban").integer(b.taban);
        w.key("eldeki").integer(b.eldeki);
        w.key("carpan").integer(b.carpan);
        w.key("islerCeza").integer(b.isler_ceza);
        if (b.bonus != 0) w.key("bonus").integer(b.bonus);
        if (b.cekilme_ceza != 0) w.key("cekilmeCeza").integer(b.cekilme_ceza);
        w.close('}');
        w.close('}');
    }
    w.close(']');
    w.key("cumulative").ints(r.cumulative);
    w.key("winnerSeat").integer(r.winner_seat);
    w.key("reason").text(r.reason);
    w.close('}');
}

bool set_result_from_json(const QJsonObject& o, SetResult* out) {
    Reader r;
    out->set_no = r.integer(o, "setNo", 1, 1000);
    out->winner_seat = r.integer(o, "winnerSeat", -1, SEATS - 1);
    out->reason = r.text(o, "reason");
    const QJsonArray cum = o.value("cumulative").toArray();
    if (cum.size() != SEATS) return false;
    for (int s = 0; s < SEATS; ++s)
        out->cumulative[static_cast<size_t>(s)] = cum[s].toInt();
    const QJsonArray rows = o.value("scores").toArray();
    if (rows.size() != SEATS) return false;
    out->scores.clear();
    for (const QJsonValue& rv : rows) {
        const QJsonObject ro = rv.toObject();
        ScoreRow row;
        row.seat = r.integer(ro, "seat", 0, SEATS - 1);
        row.score = r.integer(ro, "score", -100000, 100000);
        const QJsonObject b = ro.value("breakdown").toObject();
        row.breakdown.durum = r.text(b, "durum");
        row.breakdown.taban = b.value("taban").toInt();
        row.breakdown.eldeki = b.value("eldeki").toInt();
        row.breakdown.carpan = b.value("carpan").toInt(1);
        row.breakdown.isler_ceza = b.value("islerCeza").toInt();
        row.breakdown.bonus = b.value("bonus").toInt();
        row.breakdown.cekilme_ceza = b.value("cekilmeCeza").toInt();
        out->scores.push_back(row);
    }
    return r.ok;
}

QByteArray Game::to_text() const {
    const EngineState& st = _engine.state();
    JsonText w;
    w.open('{');
    w.key("version").integer(FORMAT_VERSION);
    w.key("rules").open('{');
    w.key("setCount").integer(st.rules.set_count);
    w.key("baraj").integer(st.rules.baraj);
    w.key("kdv").boolean(st.rules.escalating);
    w.key("moveSecs").integer(st.rules.move_secs);
    w.close('}');
    w.key("seed").text(std::to_string(st.seed));
    w.key("seats").open('[');
    for (const SeatInfo& si : st.seats) {
        w.open('{');
        w.key("isAI").boolean(si.is_ai);
        w.key("userId").text(si.user_id);
        w.key("name").text(si.name);
        w.key("aiName").text(si.ai_name);
        w.key("surrendered").boolean(si.surrendered);
        w.close('}');
    }
    w.close(']');
    w.key("phase").integer(static_cast<int>(st.phase));
    w.key("currentSet").integer(st.current_set);
    w.key("startSeat").integer(st.start_seat);
    w.key("players").open('[');
    for (const PlayerState& p : st.players) {
        w.open('{');
        w.key("hand").cards(p.hand);
        w.key("opened").boolean(p.opened);
        w.key("wentDouble").boolean(p.went_double);
        w.key("playedTurn").boolean(p.played_turn);
        w.key("doublePers").integer(p.double_pers);
        w.key("islerCeza").integer(p.isler_ceza);
        w.key("surrenderCeza").integer(p.surrender_ceza);
        w.close('}');
    }
    w.close(']');
    w.key("currentTurnSeat").integer(st.current_turn_seat);
    w.key("turnDrawn").boolean(st.turn_drawn);
    w.key("turnDeadline").integer(st.turn_deadline);
    w.key("akCard").card(st.ak_card);
    w.key("akByDouble").boolean(st.ak_by_double);
    w.key("islemeThisTurn").integer(st.isleme_this_turn);
    w.key("turnOpened").boolean(st.turn_opened);
    w.key("botDue").integer(st.bot_due);
    w.key("botOpenTried").boolean(st.bot_open_tried);
    w.key("botMeldsDone").boolean(st.bot_melds_done);
    w.key("deck").cards(st.deck);
    w.key("discard").open('[');
    for (const DiscardEntry& d : st.discard) {
        w.open('{');
        w.key("card").card(d.card);
        w.key("locked").boolean(d.locked);
        w.key("byDouble").boolean(d.by_double);
        w.close('}');
    }
    w.close(']');
    w.key("melds");
    write_melds(w, st.melds);
    w.key("openBarrier").integer(st.open_barrier);
    w.key("doubleLevel").integer(st.double_level);
    w.key("gosterge").card(st.gosterge);
    w.key("gostergeSeat").integer(st.gosterge_seat);
    w.key("gostergeTaken").boolean(st.gosterge_taken);
    w.key("gostergeDone").boolean(st.gosterge_done);
    w.key("gostergeOrig").card(st.gosterge_orig);
    w.key("gostergeGiven").card(st.gosterge_given);
    w.key("scores").open('[');
    for (int sc : st.scores)
        w.integer(sc);
    w.close(']');
    w.key("setResults").open('[');
    for (const SetResult& r : st.set_results)
        write_set_result(w, r);
    w.close(']');
    w.key("showSetEndHands").boolean(st.show_set_end_hands);
    w.key("setEndHands").open('[');
    for (const auto& h : st.set_end_hands)
        w.cards(h);
    w.close(']');
    w.key("setEndDeadline").integer(st.set_end_deadline);
    w.key("matchWinnerSeat").integer(st.match_winner_seat);
    w.close('}');
    return QByteArray::fromStdString(w.out);
}

std::optional<Game> Game::from_json(const QJsonObject& o, QString* error) {
    auto refuse = [error](const std::string& why) -> std::optional<Game> {
        if (error) *error = q(why);
        return std::nullopt;
    };
    Reader r;
    if (r.integer(o, "version", 0, 1000) != FORMAT_VERSION) return refuse("unknown version");
    EngineState st;
    const QJsonObject rules = o.value("rules").toObject();
    st.rules.set_count = r.integer(rules, "setCount", INT32_MIN, INT32_MAX);
    st.rules.baraj = r.integer(rules, "baraj", INT32_MIN, INT32_MAX);
    st.rules.escalating = r.boolean(rules, "kdv");
    st.rules.move_secs = r.integer(rules, "moveSecs", INT32_MIN, INT32_MAX);
    if (!r.ok) return refuse("field " + r.what);
    if (const std::string bad = refused_rule(st.rules); !bad.empty()) return refuse(bad);
    bool seed_ok = false;
    st.seed = o.value("seed").toString().toULongLong(&seed_ok);
    if (!seed_ok) return refuse("seed");
    const QJsonArray seats = o.value("seats").toArray();
    const QJsonArray players = o.value("players").toArray();
    if (seats.size() != SEATS || players.size() != SEATS) return refuse("seats");
    for (int s = 0; s < SEATS; ++s) {
        const QJsonObject so = seats[s].toObject();
        SeatInfo& si = st.seats[static_cast<size_t>(s)];
        si.is_ai = r.boolean(so, "isAI");
        si.user_id = r.text(so, "userId");
        si.name = r.text(so, "name");
        si.ai_name = r.text(so, "aiName");
        si.surrendered = r.boolean(so, "surrendered");
        const QJsonObject po = players[s].toObject();
        PlayerState& p = st.players[static_cast<size_t>(s)];
        p.hand = r.cards(po.value("hand"), "hand");
        p.opened = r.boolean(po, "opened");
        p.went_double = r.boolean(po, "wentDouble");
        p.played_turn = r.boolean(po, "playedTurn");
        p.double_pers = r.integer(po, "doublePers", 0, 20);
        p.isler_ceza = r.integer(po, "islerCeza", 0, 100000);
        p.surrender_ceza = r.integer(po, "surrenderCeza", 0, 100000);
    }
    const int phase = r.integer(o, "phase", 0, 2);
    st.phase = static_cast<Phase>(phase);
    st.current_set = r.integer(o, "currentSet", 1, 1000);
    st.start_seat = r.integer(o, "startSeat", 0, SEATS - 1);
    st.current_turn_seat = r.integer(o, "currentTurnSeat", -1, SEATS - 1);
    st.turn_drawn = r.boolean(o, "turnDrawn");
    st.turn_deadline = r.time(o, "turnDeadline");
    st.ak_card = r.card(o.value("akCard"), "akCard", true);
    st.ak_by_double = r.boolean(o, "akByDouble");
    st.isleme_this_turn = r.integer(o, "islemeThisTurn", 0, 200);
    st.turn_opened = r.boolean(o, "turnOpened");
    st.bot_due = r.time(o, "botDue");
    st.bot_open_tried = r.boolean(o, "botOpenTried");
    st.bot_melds_done = r.boolean(o, "botMeldsDone");
    st.deck = r.cards(o.value("deck"), "deck");
    for (const QJsonValue& dv : o.value("discard").toArray()) {
        const QJsonObject d = dv.toObject();
        st.discard.push_back({r.card(d.value("card"), "discard", false), r.boolean(d, "locked"),
                              r.boolean(d, "byDouble")});
    }
    for (const QJsonValue& mv : o.value("melds").toArray()) {
        const QJsonObject mo = mv.toObject();
        Meld m;
        m.owner = r.integer(mo, "owner", 0, SEATS - 1);
        m.cards = r.cards(mo.value("cards"), "melds");
        m.kind = test_group(m.cards).type;
        st.melds.push_back(std::move(m));
    }
    st.open_barrier = r.integer(o, "openBarrier", 1, 1000);
    st.double_level = r.integer(o, "doubleLevel", 0, 20);
    st.gosterge = r.card(o.value("gosterge"), "gosterge", true);
    st.gosterge_seat = r.integer(o, "gostergeSeat", -1, SEATS - 1);
    st.gosterge_taken = r.boolean(o, "gostergeTaken");
    st.gosterge_done = r.boolean(o, "gostergeDone");
    st.gosterge_orig = r.card(o.value("gostergeOrig"), "gostergeOrig", true);
    st.gosterge_given = r.card(o.value("gostergeGiven"), "gostergeGiven", true);
    const QJsonArray scores = o.value("scores").toArray();
    if (scores.size() != SEATS) return refuse("scores");
    for (int s = 0; s < SEATS; ++s)
        st.scores[static_cast<size_t>(s)] = scores[s].toInt();
    for (const QJsonValue& rv : o.value("setResults").toArray()) {
        SetResult res;
        if (!set_result_from_json(rv.toObject(), &res)) return refuse("setResults");
        st.set_results.push_back(std::move(res));
    }
    st.show_set_end_hands = r.boolean(o, "showSetEndHands");
    const QJsonArray end_hands = o.value("setEndHands").toArray();
    if (end_hands.size() != SEATS) return refuse("setEndHands");
    for (int s = 0; s < SEATS; ++s)
        st.set_end_hands[static_cast<size_t>(s)] = r.cards(end_hands[s], "setEndHands");
    st.set_end_deadline = r.time(o, "setEndDeadline");
    st.match_winner_seat = r.integer(o, "matchWinnerSeat", -1, SEATS - 1);
    if (!r.ok) return refuse("field " + r.what);
    if (st.phase == Phase::Playing && st.current_turn_seat < 0) return refuse("no seat on turn");
    if (st.gosterge_taken && (st.gosterge_orig == NO_CARD || st.gosterge_given == NO_CARD))
        return refuse("gosterge exchange");
    const std::string bad = check_invariants(st);
    if (!bad.empty()) return refuse(bad);
    Game g;
    g._engine.mutable_state() = std::move(st);
    return g;
}

} // namespace vorta::engine
