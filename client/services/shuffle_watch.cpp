/*
 * Follows the shuffles of one game from the engine documents the server sends and checks each
 * revealed set against what was seen of it. glance_of() and revealed_of() translate a document
 * into the `fair` types, and observe() feeds them to the per-set records. Every document must pass
 * through observe() in order of arrival, because each state is compared with the one before. A
 * contribution made there waits in `_due` until take_due() collects it.
 */
#include "client/services/shuffle_watch.h"

#include "client/services/json_read.h"
#include "protocol/names.h"

#include <QJsonArray>
#include <QRandomGenerator>

namespace vorta::services {

namespace doc = protocol::doc;

namespace {

QLatin1String key(const char* k) {
    return QLatin1String(k);
}

std::string text_of(const QJsonValue& v) {
    return json_text(v).toStdString();
}

// An entry of an unusable type becomes an empty string and is not skipped, so the length and
// positions of the list are kept.
std::vector<std::string> ids_of(const QJsonValue& v) {
    std::vector<std::string> out;
    for (const QJsonValue& c : json_array(v))
        out.push_back(text_of(c));
    return out;
}

std::string system_bytes(std::size_t n) {
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return out;
}

} // namespace

fair::Glance glance_of(const QJsonObject& engine, int seat) {
    fair::Glance g;
    g.set_no = json_int(engine.value(key(doc::current_set)));
    g.playing = json_text(engine.value(key(doc::phase))) == QLatin1String(protocol::phase::playing);
    g.deck_count = json_int(engine.value(key(doc::deck_count)));
    // Seat 0 is a real seat, so a missing seat must read as -1 and not as the usual 0.
    g.turn_seat = json_int(engine.value(key(doc::current_turn_seat)), -1);
    g.turn_drawn = json_bool(engine.value(key(doc::turn_drawn)));
    for (const QJsonValue& pv : json_array(engine.value(key(doc::players)))) {
        const QJsonObject p = json_object(pv);
        g.anyone_played = g.anyone_played || json_bool(p.value(key(doc::played_turn)));
        if (json_int(p.value(key(doc::seat)), -1) == seat) g.hand = ids_of(p.value(key(doc::hand)));
    }
    g.indicator = text_of(engine.value(key(doc::gosterge)));
    g.indicator_taken = json_bool(engine.value(key(doc::gosterge_taken)));
    g.discard = ids_of(engine.value(key(doc::discard)));
    return g;
}

std::optional<fair::RevealedSet> revealed_of(const QJsonObject& engine) {
    const QJsonValue v = engine.value(key(doc::revealed_shuffle));
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    fair::RevealedSet r;
    r.set_no = json_int(o.value(key(doc::set_no)));
    r.version = json_int(o.value(key(doc::shuffle_version)));
    r.start_seat = json_int(o.value(key(doc::start_seat)), -1);
    r.server_seed = text_of(o.value(key(doc::server_seed)));
    r.commitment = text_of(o.value(key(doc::commitment)));
    const QJsonArray given = json_array(o.value(key(doc::contributions)));
    // Bounded by both sides: a longer list from the server cannot write past the seats, and a
    // shorter one leaves the remaining entries as they were.
    for (int s = 0; s < fair::SEATS && s < given.size(); ++s)
        r.contributions[static_cast<size_t>(s)] = text_of(given[s]);
    return r;
}

ShuffleWatch::ShuffleWatch(RandomBytes random) : _random(std::move(random)) {
    if (!_random) _random = system_bytes;
}

void ShuffleWatch::observe(const QString& game_id, const QJsonObject& engine, int seat) {
    // Set numbers may repeat between games, so nothing is carried over, `_last` included: the
    // first state of a new game must not be compared with the last one of the old. This comes
    // before the seat test, so it also happens without a seat.
    if (game_id != _game_id) {
        _game_id = game_id;
        _sets.clear();
        _checks.clear();
        _due.reset();
        _last = {};
    }
    if (seat < 0) return;
    const fair::Glance now = glance_of(engine, seat);
    auto seen_set = [&](int set_no) -> fair::SeenSet& {
        fair::SeenSet& s = _sets[set_no];
        s.set_no = set_no;
        s.seat = seat;
        return s;
    };

    // A set committed to and not yet dealt: the commitment is noted before the deal, and the
    // contribution given once.
    const QJsonObject pending = json_object(engine.value(key(doc::shuffle)));
    const int pending_no = json_int(pending.value(key(doc::set_no)));
    // With set 2 current and set 3 announced, the first document makes the record for 3 and draws
    // its contribution. Later documents find that record and leave it alone, so the value already
    // given does not change. A missing `shuffle` reads as set 0 and does not pass.
    if (pending_no > now.set_no && !_sets.count(pending_no)) {
        fair::SeenSet& s = seen_set(pending_no);
        s.commitment = text_of(pending.value(key(doc::commitment)));
        s.contribution = fair::to_hex(_random(fair::CONTRIBUTION_BYTES));
        // There is one slot: a newer set replaces a contribution that was not collected.
        _due = Contribution{pending_no, QString::fromStdString(s.contribution)};
    }

    // Noted before the check below, so a reveal in this same document is judged with this state
    // included.
    if (now.playing && now.set_no > 0) fair::note_state(seen_set(now.set_no), _last, now);

    // The `_checks` test keeps the first verdict when later documents repeat the same reveal. A
    // set that was never watched gets a fresh record here, with only its number and seat filled
    // in.
    if (const std::optional<fair::RevealedSet> r = revealed_of(engine);
        r && r->set_no > 0 && !_checks.count(r->set_no))
        _checks[r->set_no] = fair::check_deal(seen_set(r->set_no), *r);
    // Must stay last, since note_state() above needs the previous glance.
    _last = now;
}

std::optional<ShuffleWatch::Contribution> ShuffleWatch::take_due() {
    std::optional<Contribution> out;
    // The swap empties the slot, so a contribution is handed out once and the next call returns
    // nothing.
    out.swap(_due);
    return out;
}

void ShuffleWatch::refused(int set_no) {
    const auto it = _sets.find(set_no);
    // Only the contribution is cleared. The record stays, with its commitment, and keeps observe()
    // from drawing another contribution for this set.
    if (it != _sets.end()) it->second.contribution.clear();
}

} // namespace vorta::services
