/*
 * Turns a finished game's reply into frames and moves a position over them. load() completes each
 * frame's state with the set results known by then, finds the reader's seat and runs the shuffle
 * checks once for the whole game. Steps and set jumps go through go(), which clamps the index and
 * reports a change, while update() turns passing time into steps. game_document() packs the
 * current frame, whole or cut to the reader's seat. frame() and next_set() index the frames
 * unchecked, so they need a loaded game with at least one step.
 */
#include "replay_model.h"

#include "client/services/shuffle_watch.h"
#include "protocol/names.h"

#include <algorithm>

namespace vorta::history {

namespace doc = protocol::doc;
namespace hk = protocol::history_key;

QJsonObject with_results(QJsonObject state, const QJsonArray& results) {
    // While a set is played the sets before it have ended; in the pause after it and at the
    // game's end, it has too.
    const int set = state.value(QLatin1String(doc::current_set)).toInt();
    const bool playing = state.value(QLatin1String(doc::phase)).toString() ==
                         QLatin1String(protocol::phase::playing);
    // With five results, set 3 in play gives 2 and the pause after it gives 3. The clamp turns set
    // 0 in play, which would be -1, into 0 and stops at the results there are.
    const int ended = std::clamp(playing ? set - 1 : set, 0, int(results.size()));
    QJsonArray so_far;
    for (int i = 0; i < ended; ++i)
        so_far.append(results[i]);
    state.insert(QLatin1String(doc::set_results), so_far);
    state.insert(QLatin1String(doc::last_set_result),
                 ended > 0 ? results[ended - 1] : QJsonValue(QJsonValue::Null));
    return state;
}

bool ReplayModel::load(const QJsonObject& game, const QString& user_id) {
    _frames.clear();
    _players = game.value(QLatin1String(doc::players)).toArray();
    _game_id = game.value(QLatin1String(doc::ref_id)).toString();
    _my_seat = -1;
    for (const QJsonValue& v : _players) {
        const QJsonObject p = v.toObject();
        const QJsonObject user = p.value(QLatin1String(doc::user)).toObject();
        // An empty id must not match, or a player without a user id, who also reads as empty,
        // would be taken for the reader.
        if (!user_id.isEmpty() && user.value(QLatin1String(doc::ref_id)).toString() == user_id)
            _my_seat = p.value(QLatin1String(doc::seat)).toInt(-1);
    }
    const QJsonArray results = game.value(QLatin1String(doc::set_results)).toArray();
    for (const QJsonValue& v : game.value(QLatin1String(hk::frames)).toArray()) {
        const QJsonObject f = v.toObject();
        ReplayFrame frame;
        // JSON numbers are doubles, which hold whole milliseconds exactly up to 2^53.
        frame.at_ms = qint64(f.value(QLatin1String(hk::at)).toDouble());
        frame.kind = f.value(QLatin1String(hk::kind)).toString();
        frame.moves = f.value(QLatin1String(hk::moves)).toArray();
        frame.seat = f.value(QLatin1String(doc::seat)).toInt(-1);
        frame.state = with_results(f.value(QLatin1String(hk::state)).toObject(), results);
        frame.set_no = frame.state.value(QLatin1String(doc::current_set)).toInt();
        _frames.push_back(std::move(frame));
    }
    _index = 0;
    _playing = false;
    _acc = 0;
    // Needs the filled frames and the seat found above, so it comes last.
    _deal_checks =
        _my_seat >= 0 ? deal_checks_of(_frames, _my_seat) : std::map<int, fair::DealFault>{};
    return !_frames.empty();
}

std::map<int, fair::DealFault> deal_checks_of(const std::vector<ReplayFrame>& frames, int seat) {
    std::map<int, fair::SeenSet> seen;
    std::map<int, fair::DealFault> out;
    // Creates a set's record on first use, so a commitment seen early and the states seen later
    // gather in the same one.
    const auto seen_set = [&](int set_no) -> fair::SeenSet& {
        fair::SeenSet& s = seen[set_no];
        s.set_no = set_no;
        s.seat = seat;
        return s;
    };
    fair::Glance last;
    for (const ReplayFrame& f : frames) {
        // The glance is taken from the seat's own view, so the check rests on what that seat could
        // see; the commitment and the reveal are read from the full state.
        const QJsonObject view = seat_view(f.state, seat);
        const fair::Glance now = services::glance_of(view, seat);
        // The next set's commitment, while it takes contributions: before its deal.
        const QJsonObject pending = f.state.value(QLatin1String(doc::shuffle)).toObject();
        const int pending_no = pending.value(QLatin1String(doc::set_no)).toInt();
        if (pending_no > now.set_no && !seen.count(pending_no))
            seen_set(pending_no).commitment =
                pending.value(QLatin1String(doc::commitment)).toString().toStdString();
        if (now.playing && now.set_no > 0) fair::note_state(seen_set(now.set_no), last, now);
        // Each set is checked once, at the first frame that reveals it, and after that frame's own
        // state has been noted.
        if (const std::optional<fair::RevealedSet> r = services::revealed_of(f.state);
            r && r->set_no > 0 && !out.count(r->set_no)) {
            fair::SeenSet& s = seen_set(r->set_no);
            if (s.commitment.empty()) s.commitment = r->commitment;
            if (seat < fair::SEATS) s.contribution = r->contributions[static_cast<size_t>(seat)];
            out[r->set_no] = fair::check_deal(s, *r);
        }
        last = now;
    }
    return out;
}

bool ReplayModel::go(int index) {
    // The inner max keeps the upper bound at 0 when there are no frames, since clamp needs low <=
    // high. At the last step, step(1) clamps back to the same index and returns false.
    const int to = std::clamp(index, 0, std::max(0, size() - 1));
    if (to == _index) return false;
    _index = to;
    return true;
}

bool ReplayModel::next_set() {
    const int set = frame().set_no;
    for (int i = _index + 1; i < size(); ++i)
        if (_frames[size_t(i)].set_no != set) return go(i);
    // In the last set there is no later number to find, so this goes to the last step.
    return go(size() - 1);
}

bool ReplayModel::previous_set() {
    const auto first_of = [&](int at) {
        while (at > 0 && _frames[size_t(at - 1)].set_no == _frames[size_t(at)].set_no)
            --at;
        return at;
    };
    const int first = first_of(_index);
    // With frames of sets 1,1,1,2,2,2, index 5 goes to 3, index 3 to 0 and index 1 to 0.
    return go(first < _index || first == 0 ? first : first_of(first - 1));
}

// The rewind sets `_index` directly and is not reported, so a caller that must redraw compares
// index() before and after.
void ReplayModel::set_playing(bool on) {
    // Play from the end starts again from the first step.
    if (on && _index == size() - 1) _index = 0;
    _playing = on;
    // Dropping the leftover time gives the first step after a start its full length.
    _acc = 0;
}

void ReplayModel::next_speed() {
    const auto* at = std::find(std::begin(SPEEDS), std::end(SPEEDS), _speed);
    _speed = (at == std::end(SPEEDS) || at + 1 == std::end(SPEEDS)) ? SPEEDS[0] : *(at + 1);
}

bool ReplayModel::update(double elapsed_seconds) {
    if (!_playing) return false;
    // At speed 8, 0.3 seconds add 2.4, so two steps are taken and 0.4 waits for the next call.
    _acc += elapsed_seconds * _speed;
    bool changed = false;
    while (_acc >= STEP_SECONDS) {
        _acc -= STEP_SECONDS;
        changed |= step(1);
        if (_index >= size() - 1) {
            _playing = false;
            break;
        }
    }
    return changed;
}

QJsonObject seat_view(const QJsonObject& state, int seat) {
    QJsonObject out = state;
    out.remove(QLatin1String(doc::deck));
    QJsonArray players;
    for (const QJsonValue& v : state.value(QLatin1String(doc::players)).toArray()) {
        QJsonObject p = v.toObject();
        if (p.value(QLatin1String(doc::seat)).toInt(-1) != seat) {
            // The count is taken from the hand, so it must be stored before the hand is removed.
            p.insert(QLatin1String(doc::hand_count),
                     p.value(QLatin1String(doc::hand)).toArray().size());
            p.remove(QLatin1String(doc::hand));
        }
        players.append(p);
    }
    out.insert(QLatin1String(doc::players), players);
    return out;
}

QJsonObject ReplayModel::game_document() const {
    // Works on a copy: the frame keeps every hand, and switching the view back needs no reload.
    QJsonObject state = _frames.empty() ? QJsonObject() : frame().state;
    if (!all_hands()) state = seat_view(state, _my_seat);
    return {{QLatin1String(doc::ref_id), _game_id},
            {QLatin1String(doc::status), QLatin1String(protocol::status::finished)},
            {QLatin1String(doc::players), _players},
            {QLatin1String(doc::engine_state), state}};
}

} // namespace vorta::history
