// The whole engine state as JSON, so a game survives a restart. Reading is
// strict: a document that is not a whole, consistent game is refused.

#include "state_json.h"

#include "game.h"
#include "invariants.h"
#include "json_text.h"
#include "protocol/names.h"

namespace vorta::engine {

namespace doc = protocol::doc;

namespace {

// from_json accepts this number alone, so raising it refuses every game stored before, unless the
// reader learns the older layout too. A field added without raising it has to be optional on
// reading, as awayUntil and emptyUntil are.
constexpr int FORMAT_VERSION = 1;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Reading helpers: each sets ok to false on a value of the wrong shape.
struct Reader {
    // Failures are collected here instead of ending the read at once: each helper returns a filler
    // value and the caller looks at ok later.
    bool ok = true;
    std::string what;

    // Only the first failing field is kept in what, since it is the one that the refusal names.
    void fail(const char* field) {
        if (ok) what = field;
        ok = false;
    }
    // A missing key reads as an undefined value, which is no double, so it fails like a wrong
    // type. On failure lo is returned, so the result lies within lo and hi in every case.
    int integer(const QJsonObject& o, const char* key, int lo, int hi) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble()) {
            fail(key);
            return lo;
        }
        const double d = v.toDouble();
        // The range is tested first, so the cast sees only values that fit. It then drops a
        // fraction: 2.5 becomes 2, differs from d and is refused, while 2.0 passes.
        if (d < lo || d > hi || d != static_cast<double>(static_cast<int64_t>(d))) {
            fail(key);
            return lo;
        }
        return static_cast<int>(d);
    }
    int64_t time(const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        // The upper limit lies just below 2^53 (about 9.007e15), up to which a double holds every
        // whole number exactly.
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
    // With nullable set, an explicit null means NO_CARD and is no failure. A missing key is
    // undefined rather than null, so it fails even then: the writer has to put the key down when
    // there is no card.
    CardIx card(const QJsonValue& v, const char* key, bool nullable) {
        if (nullable && v.isNull()) return NO_CARD;
        const CardIx c = v.isString() ? card_from_id(v.toString().toStdString()) : NO_CARD;
        if (c == NO_CARD) fail(key);
        return c;
    }
    // Keeps the stored order. An empty array is a valid empty list, whereas a missing one fails; a
    // null among the elements is refused, because no list may hold a gap.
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

// The meld's kind is left out on purpose: from_json works it out again from the cards, so a stored
// kind can never contradict them. The order of the cards matters for that, since runs are judged
// by position.
void write_melds(JsonText& w, const std::vector<Meld>& melds) {
    w.open('[');
    for (const Meld& m : melds) {
        w.open('{');
        w.key(doc::owner).integer(m.owner);
        w.key(doc::cards).cards(m.cards);
        w.close('}');
    }
    w.close(']');
}

void write_set_result(JsonText& w, const SetResult& r) {
    w.open('{');
    w.key(doc::set_no).integer(r.set_no);
    w.key(doc::scores).open('[');
    for (const ScoreRow& row : r.scores) {
        w.open('{');
        w.key(doc::seat).integer(row.seat);
        w.key(doc::score).integer(row.score);
        const Breakdown& b = row.breakdown;
        w.key(doc::breakdown).open('{');
        w.key(doc::durum).text(b.durum);
        w.key(doc::taban).integer(b.taban);
        w.key(doc::eldeki).integer(b.eldeki);
        w.key(doc::carpan).integer(b.carpan);
        w.key(doc::isler_ceza).integer(b.isler_ceza);
        // Zero is left out here and for cekilme_ceza below, and stand_in is written only when
        // true. set_result_from_json reads a missing one as 0 or false, so the round trip gives
        // the same row.
        if (b.bonus != 0) w.key(doc::bonus).integer(b.bonus);
        if (b.cekilme_ceza != 0) w.key(doc::cekilme_ceza).integer(b.cekilme_ceza);
        w.close('}');
        if (row.stand_in) w.key(doc::stand_in).boolean(true);
        w.close('}');
    }
    w.close(']');
    w.key(doc::cumulative).ints(r.cumulative);
    w.key(doc::winner_seat).integer(r.winner_seat);
    w.key(doc::reason).text(r.reason);
    w.close('}');
}

// With stored set, the two flags dealt and revealed are added. shuffle_from_json requires both, so
// a text written without them cannot be read back as a stored shuffle.
void write_shuffle(JsonText& w, const SetShuffle& sh, bool stored) {
    w.open('{');
    w.key(doc::set_no).integer(sh.set_no);
    w.key(doc::shuffle_version).integer(sh.version);
    w.key(doc::start_seat).integer(sh.start_seat);
    w.key(doc::server_seed).text(sh.server_seed);
    w.key(doc::commitment).text(sh.commitment);
    w.key(doc::contributions).open('[');
    for (const std::string& c : sh.contributions)
        w.text(c);
    w.close(']');
    if (stored) {
        w.key(doc::dealt).boolean(sh.dealt);
        w.key(doc::revealed).boolean(sh.revealed);
    }
    w.close('}');
}

// Fills *out as it goes, so after a false return it may be half written and has to be thrown away,
// as from_json does with its local sh.
bool shuffle_from_json(const QJsonObject& o, SetShuffle* out) {
    Reader r;
    out->set_no = r.integer(o, doc::set_no, 1, 1000);
    out->version = r.integer(o, doc::shuffle_version, 1, 1000);
    out->start_seat = r.integer(o, doc::start_seat, 0, SEATS - 1);
    out->server_seed = r.text(o, doc::server_seed);
    out->commitment = r.text(o, doc::commitment);
    out->dealt = r.boolean(o, doc::dealt);
    out->revealed = r.boolean(o, doc::revealed);
    const QJsonArray given = o.value(doc::contributions).toArray();
    // A missing or mistyped list turns into an empty array and is refused here, before the loop
    // indexes it seat by seat.
    if (given.size() != SEATS) return false;
    for (int s = 0; s < SEATS; ++s) {
        if (!given[s].isString()) return false;
        out->contributions[static_cast<size_t>(s)] = given[s].toString().toStdString();
        if (!fair::is_contribution(out->contributions[static_cast<size_t>(s)])) return false;
    }
    // The shape of the fields is not enough: the server seed must also be readable as a digest in
    // hex.
    return r.ok && fair::digest_from_hex(out->server_seed).has_value();
}

// Like shuffle_from_json, it may leave *out half filled when it returns false. For winner_seat, -1
// passes beside the seat numbers.
bool set_result_from_json(const QJsonObject& o, SetResult* out) {
    Reader r;
    out->set_no = r.integer(o, doc::set_no, 1, 1000);
    out->winner_seat = r.integer(o, doc::winner_seat, -1, SEATS - 1);
    out->reason = r.text(o, doc::reason);
    const QJsonArray cum = o.value(doc::cumulative).toArray();
    if (cum.size() != SEATS) return false;
    for (int s = 0; s < SEATS; ++s)
        out->cumulative[static_cast<size_t>(s)] = cum[s].toInt();
    const QJsonArray rows = o.value(doc::scores).toArray();
    if (rows.size() != SEATS) return false;
    // Cleared because the rows are appended below: a result that already held rows would otherwise
    // end up with more than one per seat.
    out->scores.clear();
    for (const QJsonValue& rv : rows) {
        // A row that is not an object becomes an empty one, and then fails on its missing seat.
        const QJsonObject ro = rv.toObject();
        ScoreRow row;
        row.seat = r.integer(ro, doc::seat, 0, SEATS - 1);
        row.score = r.integer(ro, doc::score, -100000, 100000);
        const QJsonObject b = ro.value(doc::breakdown).toObject();
        row.breakdown.durum = r.text(b, doc::durum);
        row.breakdown.taban = b.value(doc::taban).toInt();
        row.breakdown.eldeki = b.value(doc::eldeki).toInt();
        row.breakdown.carpan = b.value(doc::carpan).toInt(1);
        row.breakdown.isler_ceza = b.value(doc::isler_ceza).toInt();
        row.breakdown.bonus = b.value(doc::bonus).toInt();
        row.breakdown.cekilme_ceza = b.value(doc::cekilme_ceza).toInt();
        row.stand_in = ro.value(doc::stand_in).toBool();
        out->scores.push_back(row);
    }
    return r.ok;
}

// Writes by hand what from_json reads by hand, so the two must change together: a key dropped or
// renamed here makes the reader refuse the game, except for the few that it treats as optional.
QByteArray Game::to_text() const {
    const EngineState& st = _engine.state();
    JsonText w;
    w.open('{');
    w.key("version").integer(FORMAT_VERSION);
    // Only the four choices that the game itself uses are stored. After reading, entry_chips and
    // the two required counts hold their defaults of 0, which refused_rule accepts.
    w.key(doc::rules).open('{');
    w.key(doc::set_count).integer(st.rules.set_count);
    w.key(doc::baraj).integer(st.rules.baraj);
    w.key(doc::kdv).boolean(st.rules.escalating);
    w.key(doc::move_secs).integer(st.rules.move_secs);
    w.close('}');
    // Written as text because a number read back through a double is exact only up to 2^53:
    // 9007199254740993 would return as 9007199254740992, a different seed.
    w.key("seed").text(std::to_string(st.seed));
    w.key(doc::secret).text(st.secret);
    w.key(doc::shuffles).open('[');
    for (const SetShuffle& sh : st.shuffles)
        write_shuffle(w, sh, true);
    w.close(']');
    w.key("seats").open('[');
    for (const SeatInfo& si : st.seats) {
        w.open('{');
        w.key("isAI").boolean(si.is_ai);
        w.key("userId").text(si.user_id);
        w.key("name").text(si.name);
        w.key("aiName").text(si.ai_name);
        w.key("surrendered").boolean(si.surrendered);
        w.key("awayUntil").integer(si.away_until);
        w.key(doc::stand_in).boolean(si.stand_in);
        w.close('}');
    }
    w.close(']');
    // The number of the enum value is stored, so the order of Phase is part of the format, and a
    // new phase also needs the limit of 2 in from_json raised.
    w.key(doc::phase).integer(static_cast<int>(st.phase));
    w.key(doc::current_set).integer(st.current_set);
    w.key("startSeat").integer(st.start_seat);
    w.key(doc::players).open('[');
    for (const PlayerState& p : st.players) {
        w.open('{');
        w.key(doc::hand).cards(p.hand);
        w.key(doc::opened).boolean(p.opened);
        w.key(doc::went_double).boolean(p.went_double);
        w.key(doc::played_turn).boolean(p.played_turn);
        w.key(doc::double_pers).integer(p.double_pers);
        w.key(doc::isler_ceza).integer(p.isler_ceza);
        w.key("surrenderCeza").integer(p.surrender_ceza);
        w.key("stoodIn").boolean(p.stood_in);
        w.close('}');
    }
    w.close(']');
    w.key(doc::current_turn_seat).integer(st.current_turn_seat);
    w.key(doc::turn_drawn).boolean(st.turn_drawn);
    w.key(doc::turn_deadline).integer(st.turn_deadline);
    w.key(doc::ak_card).card(st.ak_card);
    w.key("akByDouble").boolean(st.ak_by_double);
    w.key(doc::isleme_this_turn).integer(st.isleme_this_turn);
    w.key("turnOpened").boolean(st.turn_opened);
    w.key("botDue").integer(st.bot_due);
    w.key("botOpenTried").boolean(st.bot_open_tried);
    w.key("botMeldsDone").boolean(st.bot_melds_done);
    w.key("deck").cards(st.deck);
    w.key(doc::discard).open('[');
    for (const DiscardEntry& d : st.discard) {
        w.open('{');
        w.key("card").card(d.card);
        w.key("locked").boolean(d.locked);
        w.key("byDouble").boolean(d.by_double);
        w.close('}');
    }
    w.close(']');
    // write_melds writes the value for this key, so nothing may be written between the two calls.
    w.key(doc::melds);
    write_melds(w, st.melds);
    w.key(doc::open_barrier).integer(st.open_barrier);
    w.key(doc::double_level).integer(st.double_level);
    w.key(doc::gosterge).card(st.gosterge);
    w.key(doc::gosterge_seat).integer(st.gosterge_seat);
    w.key(doc::gosterge_taken).boolean(st.gosterge_taken);
    w.key(doc::gosterge_done).boolean(st.gosterge_done);
    w.key("gostergeOrig").card(st.gosterge_orig);
    w.key("gostergeGiven").card(st.gosterge_given);
    w.key(doc::scores).open('[');
    for (int sc : st.scores)
        w.integer(sc);
    w.close(']');
    w.key(doc::set_results).open('[');
    for (const SetResult& r : st.set_results)
        write_set_result(w, r);
    w.close(']');
    w.key("showSetEndHands").boolean(st.show_set_end_hands);
    w.key(doc::set_end_hands).open('[');
    for (const auto& h : st.set_end_hands)
        w.cards(h);
    w.close(']');
    w.key(doc::set_end_deadline).integer(st.set_end_deadline);
    w.key(doc::match_winner_seat).integer(st.match_winner_seat);
    w.key("emptyUntil").integer(st.empty_until);
    w.close('}');
    return QByteArray::fromStdString(w.out);
}

// Builds the state in a local EngineState and makes a Game only after every check has passed, so a
// refused document leaves nothing half read behind. The error pointer may be null; when given, it
// gets the reason.
std::optional<Game> Game::from_json(const QJsonObject& o, QString* error) {
    auto refuse = [error](const std::string& why) -> std::optional<Game> {
        if (error) *error = q(why);
        return std::nullopt;
    };
    Reader r;
    // A missing version reads as 0 through the helper's filler value, so it is refused here as
    // unknown rather than by its field name.
    if (r.integer(o, "version", 0, 1000) != FORMAT_VERSION) return refuse("unknown version");
    EngineState st;
    const QJsonObject rules = o.value(doc::rules).toObject();
    // The limits are the whole int range, so only the shape is tested here. The real bounds are
    // left to refused_rule, whose text names them to the reader.
    st.rules.set_count = r.integer(rules, doc::set_count, INT32_MIN, INT32_MAX);
    st.rules.baraj = r.integer(rules, doc::baraj, INT32_MIN, INT32_MAX);
    st.rules.escalating = r.boolean(rules, doc::kdv);
    st.rules.move_secs = r.integer(rules, doc::move_secs, INT32_MIN, INT32_MAX);
    // Has to come before refused_rule: a failed integer holds INT32_MIN, which would be reported
    // as out of range instead of as an unreadable field.
    if (!r.ok) return refuse("field " + r.what);
    if (const std::string bad = refused_rule(st.rules); !bad.empty()) return refuse(bad);
    bool seed_ok = false;
    // A seed that is not text gives an empty string, which does not parse, so it is refused just
    // as stray letters are.
    st.seed = o.value("seed").toString().toULongLong(&seed_ok);
    if (!seed_ok) return refuse("seed");
    // Both missing in a game stored before its shuffles were recorded.
    const QJsonValue secret = o.value(doc::secret);
    // The fallback uses the seed, so the seed must have been read and accepted by now.
    st.secret =
        secret.isString() ? secret.toString().toStdString() : Engine::secret_from_seed(st.seed);
    for (const QJsonValue& sv : o.value(doc::shuffles).toArray()) {
        SetShuffle sh;
        if (!shuffle_from_json(sv.toObject(), &sh)) return refuse("shuffles");
        st.shuffles.push_back(std::move(sh));
    }
    const QJsonArray seats = o.value("seats").toArray();
    const QJsonArray players = o.value(doc::players).toArray();
    // Both lengths are checked before the loop, which walks the two arrays with one index: entry s
    // of each describes the same seat.
    if (seats.size() != SEATS || players.size() != SEATS) return refuse("seats");
    for (int s = 0; s < SEATS; ++s) {
        const QJsonObject so = seats[s].toObject();
        SeatInfo& si = st.seats[static_cast<size_t>(s)];
        si.is_ai = r.boolean(so, "isAI");
        si.user_id = r.text(so, "userId");
        si.name = r.text(so, "name");
        si.ai_name = r.text(so, "aiName");
        si.surrendered = r.boolean(so, "surrendered");
        // Games stored before seats were held for absent people have none of these.
        if (so.contains(QLatin1String("awayUntil"))) si.away_until = r.time(so, "awayUntil");
        if (so.contains(QLatin1String(doc::stand_in))) si.stand_in = r.boolean(so, doc::stand_in);
        const QJsonObject po = players[s].toObject();
        PlayerState& p = st.players[static_cast<size_t>(s)];
        p.hand = r.cards(po.value(doc::hand), "hand");
        p.opened = r.boolean(po, doc::opened);
        p.went_double = r.boolean(po, doc::went_double);
        p.played_turn = r.boolean(po, doc::played_turn);
        p.double_pers = r.integer(po, doc::double_pers, 0, 20);
        p.isler_ceza = r.integer(po, doc::isler_ceza, 0, 100000);
        p.surrender_ceza = r.integer(po, "surrenderCeza", 0, 100000);
        if (po.contains(QLatin1String("stoodIn"))) p.stood_in = r.boolean(po, "stoodIn");
    }
    // The helper returns 0 to 2 even when it fails, so the cast names no value outside that range;
    // the failure itself is caught by the check of r.ok further down.
    const int phase = r.integer(o, doc::phase, 0, 2);
    st.phase = static_cast<Phase>(phase);
    st.current_set = r.integer(o, doc::current_set, 0, 1000);
    st.start_seat = r.integer(o, "startSeat", 0, SEATS - 1);
    st.current_turn_seat = r.integer(o, doc::current_turn_seat, -1, SEATS - 1);
    st.turn_drawn = r.boolean(o, doc::turn_drawn);
    st.turn_deadline = r.time(o, doc::turn_deadline);
    st.ak_card = r.card(o.value(doc::ak_card), "akCard", true);
    st.ak_by_double = r.boolean(o, "akByDouble");
    st.isleme_this_turn = r.integer(o, doc::isleme_this_turn, 0, 200);
    st.turn_opened = r.boolean(o, "turnOpened");
    st.bot_due = r.time(o, "botDue");
    st.bot_open_tried = r.boolean(o, "botOpenTried");
    st.bot_melds_done = r.boolean(o, "botMeldsDone");
    st.deck = r.cards(o.value("deck"), "deck");
    for (const QJsonValue& dv : o.value(doc::discard).toArray()) {
        const QJsonObject d = dv.toObject();
        // Braces are evaluated from left to right, so a bad card is the field reported before a
        // bad flag of the same entry.
        st.discard.push_back({r.card(d.value("card"), "discard", false), r.boolean(d, "locked"),
                              r.boolean(d, "byDouble")});
    }
    for (const QJsonValue& mv : o.value(doc::melds).toArray()) {
        const QJsonObject mo = mv.toObject();
        Meld m;
        m.owner = r.integer(mo, doc::owner, 0, SEATS - 1);
        m.cards = r.cards(mo.value(doc::cards), "melds");
        // Worked out from the cards, since write_melds does not store it.
        m.kind = group_type(test_group(m.cards));
        st.melds.push_back(std::move(m));
    }
    st.open_barrier = r.integer(o, doc::open_barrier, 1, 1000);
    st.double_level = r.integer(o, doc::double_level, 0, 20);
    st.gosterge = r.card(o.value(doc::gosterge), "gosterge", true);
    st.gosterge_seat = r.integer(o, doc::gosterge_seat, -1, SEATS - 1);
    st.gosterge_taken = r.boolean(o, doc::gosterge_taken);
    st.gosterge_done = r.boolean(o, doc::gosterge_done);
    st.gosterge_orig = r.card(o.value("gostergeOrig"), "gostergeOrig", true);
    st.gosterge_given = r.card(o.value("gostergeGiven"), "gostergeGiven", true);
    const QJsonArray scores = o.value(doc::scores).toArray();
    if (scores.size() != SEATS) return refuse("scores");
    for (int s = 0; s < SEATS; ++s)
        st.scores[static_cast<size_t>(s)] = scores[s].toInt();
    for (const QJsonValue& rv : o.value(doc::set_results).toArray()) {
        SetResult res;
        if (!set_result_from_json(rv.toObject(), &res)) return refuse("setResults");
        st.set_results.push_back(std::move(res));
    }
    st.show_set_end_hands = r.boolean(o, "showSetEndHands");
    const QJsonArray end_hands = o.value(doc::set_end_hands).toArray();
    if (end_hands.size() != SEATS) return refuse("setEndHands");
    // Each seat needs an array of its own: a hand with no cards is stored as an empty array, and a
    // null in its place is refused.
    for (int s = 0; s < SEATS; ++s)
        st.set_end_hands[static_cast<size_t>(s)] = r.cards(end_hands[s], "setEndHands");
    st.set_end_deadline = r.time(o, doc::set_end_deadline);
    st.match_winner_seat = r.integer(o, doc::match_winner_seat, -1, SEATS - 1);
    if (o.contains(QLatin1String("emptyUntil"))) st.empty_until = r.time(o, "emptyUntil");
    // Reading went on past any failure since the rules were checked, so the state may hold filler
    // values. This must stay ahead of the checks below, which would otherwise judge those and give
    // a misleading reason.
    if (!r.ok) return refuse("field " + r.what);
    // The range of current_turn_seat allows -1 for the other phases, so only the two fields
    // together show that a game in play has nobody to move.
    if (st.phase == Phase::Playing && st.current_turn_seat < 0) return refuse("no seat on turn");
    // Each card may be null by itself, but an exchange that was made needs both: taken with an
    // original and no given card is refused.
    if (st.gosterge_taken && (st.gosterge_orig == NO_CARD || st.gosterge_given == NO_CARD))
        return refuse("gosterge exchange");
    // Runs last because it judges the state as a whole, and its own text becomes the reason for
    // the refusal.
    const std::string bad = check_invariants(st);
    if (!bad.empty()) return refuse(bad);
    Game g;
    // The state is moved into the engine, so st must not be read after this.
    g._engine.mutable_state() = std::move(st);
    return g;
}

} // namespace vorta::engine
