/*
 * Writes a game's changes as log entries, plays such a log back through the engine, and boils a
 * finished game down to a summary with per-seat figures. The entry builders and replay() are two
 * ends of one format: what the builders put into kind, seat, time and detail is what replay()
 * reads back. summary_of() gets its seats from seats_of_finished(), and add_to() sums such seats
 * into running statistics. Nothing is kept between calls; a replay has to begin with a whole
 * state, since every other entry is applied to the game built so far.
 */
#include "history.h"

#include "protocol/names.h"
#include "server/engine/texts.h"

#include <QJsonDocument>
#include <algorithm>
#include <numeric>

namespace vorta::server::history {

namespace doc = protocol::doc;

// The seat is -1 because the entry belongs to no player. The detail is the full saved text, from
// which replay() can start, or start afresh in the middle of a log.
LogEntry whole_state_entry(const char* kind, const engine::Game& game, qint64 at_ms) {
    return {at_ms, QLatin1String(kind), -1, game.to_text()};
}

LogEntry move_entry(int seat, const QString& action, const QJsonObject& payload, qint64 at_ms) {
    // replay() looks the action and payload up under these same two keys; changing them on one
    // side makes logged moves unreadable.
    const QJsonObject detail{{QLatin1String(protocol::move_request::action), action},
                             {QLatin1String(protocol::move_request::payload), payload}};
    return {at_ms, QLatin1String(log_kind::move), seat,
            QJsonDocument(detail).toJson(QJsonDocument::Compact)};
}

LogEntry plain_entry(const char* kind, int seat, qint64 at_ms) {
    return {at_ms, QLatin1String(kind), seat, QByteArrayLiteral("{}")};
}

// Compares the set number on both sides of a step: a move within a set leaves it equal and yields
// nothing. The phase must also be Playing, so that the text kept is that of a set in play.
std::optional<SetRecord> dealt_since(const engine::Game& before, const engine::Game& after) {
    const engine::EngineState& a = after.engine().state();
    if (a.current_set == before.engine().state().current_set || a.phase != engine::Phase::Playing)
        return std::nullopt;
    return SetRecord{a.current_set, after.to_text()};
}

namespace {

// Whether the seat's score row of a set says that a bot played the seat in it for a person
// who was away.
bool bot_for_absent(const QJsonObject& row) {
    return row.value(QLatin1String(doc::stand_in)).toBool();
}

// Whether the seat had opened by the set's end, as its result's state says: "açmadı" when not,
// after "çekildi, " for a seat given up in it; "çekildi" alone for a set cut short.
bool opened(const QString& durum) {
    const QString surrendered = QString::fromUtf8(engine::texts::DURUM_SURRENDERED);
    // For "çekildi, açmadı" the prefix and the two characters of ", " are cut, leaving "açmadı",
    // so the seat had not opened. Text that matches neither constant, an empty one included,
    // counts as opened.
    QString rest = durum;
    if (rest.startsWith(surrendered + QStringLiteral(", ")))
        rest = rest.mid(surrendered.size() + 2);
    return rest != QString::fromUtf8(engine::texts::DURUM_NOT_OPENED) && rest != surrendered;
}

} // namespace

std::vector<HistorySeat> seats_of_finished(const engine::EngineState& st,
                                           const QJsonArray& results) {
    std::vector<HistorySeat> out;
    for (int s = 0; s < engine::SEATS; ++s) {
        const engine::SeatInfo& si = st.seats[static_cast<size_t>(s)];
        HistorySeat h;
        h.seat = s;
        h.surrendered = si.surrendered;
        // A seat given up keeps its person's id and name even though a bot may hold it by now;
        // only a seat that is a bot's without a surrender loses the user id.
        h.is_ai = si.is_ai && !si.surrendered;
        h.user_id = h.is_ai ? QString() : QString::fromStdString(si.user_id);
        h.name = QString::fromStdString(h.is_ai ? si.ai_name : si.name);
        // The engine's own total, which placement goes by; it is not rebuilt from the sums below,
        // which leave out some sets.
        h.score = st.scores[static_cast<size_t>(s)];
        bool gone = false; // given up in an earlier set: the sets after are not the person's
        for (const QJsonValue& rv : results) {
            const QJsonObject result = rv.toObject();
            for (const QJsonValue& v : result.value(QLatin1String(doc::scores)).toArray()) {
                const QJsonObject row = v.toObject();
                if (row.value(QLatin1String(doc::seat)).toInt(-1) != s) continue;
                const int score = row.value(QLatin1String(doc::score)).toInt();
                const QJsonObject b = row.value(QLatin1String(doc::breakdown)).toObject();
                if (gone) break;
                if (bot_for_absent(row)) {
                    ++h.bot_sets;
                    h.bot_score += score;
                    break;
                }
                ++h.sets;
                h.penalty += score;
                if (opened(b.value(QLatin1String(doc::durum)).toString())) ++h.sets_opened;
                if (b.value(QLatin1String(doc::carpan)).toInt(1) > 1) ++h.sets_double;
                // Set last, so the set in which the seat was given up still counts as the
                // person's.
                if (b.value(QLatin1String(doc::cekilme_ceza)).toInt() > 0) gone = true;
            }
        }
        out.push_back(std::move(h));
    }
    // The engine's order of winning: the seats nobody gave up by total, the lower seat on a
    // tie, then those given up in the same order.
    std::vector<int> order(engine::SEATS);
    std::iota(order.begin(), order.end(), 0);
    // The order starts by seat number and the sort is stable, which is what settles ties. With
    // totals 50 (given up), 80 and 80 in three seats, seat 1 comes first, seat 2 second and seat 0
    // last despite the lowest total.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const HistorySeat& x = out[static_cast<size_t>(a)];
        const HistorySeat& y = out[static_cast<size_t>(b)];
        if (x.surrendered != y.surrendered) return !x.surrendered;
        return x.score < y.score;
    });
    for (size_t place = 0; place < order.size(); ++place)
        out[static_cast<size_t>(order[place])].placement = static_cast<int>(place) + 1;
    return out;
}

// Ids and the start time come from the record, the rest of the game's data from `ended`. Rules and
// results are cut out of its saved text, so they keep the stored form, while seats and winner also
// need the engine state.
GameSummary summary_of(const GameRecord& game, const engine::Game& ended, const QString& table_name,
                       const QString& finished_at) {
    const engine::EngineState& st = ended.engine().state();
    const QJsonObject saved = QJsonDocument::fromJson(ended.to_text()).object();
    const QJsonArray results = saved.value(QLatin1String(doc::set_results)).toArray();
    GameSummary s;
    s.game_id = game.id;
    s.table_id = game.table_id;
    s.table_name = table_name;
    s.rules = QJsonDocument(saved.value(QLatin1String(doc::rules)).toObject())
                  .toJson(QJsonDocument::Compact);
    s.results = QJsonDocument(results).toJson(QJsonDocument::Compact);
    s.started_at = game.created_at;
    s.finished_at = finished_at;
    s.winner_seat = st.match_winner_seat;
    s.seats = seats_of_finished(st, results);
    return s;
}

// Adds without checking for repeats, so each finished game must be passed once per seat. Sums are
// kept instead of averages: places 1, 3 and 2 give placement_sum 6 over 3 games.
void add_to(HistoryStats& stats, const HistorySeat& seat) {
    ++stats.games;
    if (seat.placement == 1) ++stats.wins;
    stats.placement_sum += seat.placement;
    stats.sets += seat.sets;
    stats.sets_opened += seat.sets_opened;
    stats.sets_double += seat.sets_double;
    stats.penalty += seat.penalty;
    stats.bot_sets += seat.bot_sets;
    stats.bot_score += seat.bot_score;
}

// Calls `step` as it goes, so on failure the steps before the bad entry have already been handed
// out. An empty log succeeds without a step. `error` may be null and is written only on failure.
bool replay(const std::vector<LogEntry>& log, const std::function<void(const ReplayStep&)>& step,
            QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    std::optional<engine::Game> game;
    for (std::size_t i = 0; i < log.size(); ++i) {
        const LogEntry& e = log[i];
        // Takes the events gathered since the previous step, so each is handed out once. The game
        // pointer refers to the local game, which changes with the next entry and is gone when
        // replay() returns: `step` must copy what it wants to keep.
        const auto hand_on = [&](qint64 at, bool last) {
            step({at, i, last, game->take_events(), &*game});
        };
        if (e.kind == u"start" || e.kind == u"state") {
            QString why;
            game = engine::Game::from_json(QJsonDocument::fromJson(e.detail).object(), &why);
            if (!game) return fail(QStringLiteral("entry %1: %2").arg(i).arg(why));
            // Events left from loading the state are dropped, so that they do not pass for
            // something this entry caused.
            game->take_events();
            hand_on(e.at_ms, true);
            continue;
        }
        if (!game) return fail(QStringLiteral("entry %1 comes before the start").arg(i));
        if (e.kind == u"move") {
            const QJsonObject d = QJsonDocument::fromJson(e.detail).object();
            // The engine judges the move again at its logged time; a refusal means the log and the
            // rebuilt game disagree, and the replay stops there.
            const engine::MoveResult r = game->apply(
                e.seat, d.value(QLatin1String(protocol::move_request::action)).toString(),
                d.value(QLatin1String(protocol::move_request::payload)).toObject(), e.at_ms);
            if (!r.ok) return fail(QStringLiteral("entry %1 refused: %2").arg(i).arg(r.error));
            hand_on(e.at_ms, true);
        } else if (e.kind == u"surrender") {
            const engine::MoveResult r = game->surrender(e.seat, e.at_ms);
            if (!r.ok) return fail(QStringLiteral("entry %1 refused: %2").arg(i).arg(r.error));
            hand_on(e.at_ms, true);
        } else if (e.kind == u"advance") {
            // Each step that fell due runs at its own time, as the engine's advance() runs them.
            for (;;) {
                const qint64 due = game->next_due();
                // A step due exactly at the entry's time still runs; 0 means that nothing is
                // waiting. With steps due at 1000 and 1500 and an entry at 1600, `step` is called
                // for 1000, 1500 and then 1600.
                if (due <= 0 || due > e.at_ms) break;
                game->advance(due);
                hand_on(due, false);
            }
            // Closes the entry even when no timer was due, so every entry applied ends with
            // exactly one step marked last.
            hand_on(e.at_ms, true);
        } else {
            return fail(QStringLiteral("entry %1 of unknown kind %2").arg(i).arg(e.kind));
        }
    }
    return true;
}

} // namespace vorta::server::history
