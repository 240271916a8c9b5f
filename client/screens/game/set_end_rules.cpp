/*
 * Turns the game's documents into the decisions and texts of the set end, the score table and the
 * game end; nothing here paints. A small tracker keeps the only state that lasts between
 * documents: the highest set number taken and a copy of the result on show. The other functions
 * just read their arguments, so they may be called in any order. Seats, rows or keys that are
 * absent give neutral values such as 0, false or a short seat label, so callers get something to
 * draw.
 */
#include "set_end_rules.h"

#include "client/common/captions.h"
#include "client/common/utf8.h"
#include "game_texts.h"
#include "protocol/names.h"

#include <algorithm>
#include <cmath>

namespace vorta::game {
namespace {

const QLatin1String PHASE_SET_END(protocol::phase::set_end);
const QLatin1String PHASE_PLAYING(protocol::phase::playing);
const QLatin1String PHASE_GAME_END(protocol::phase::game_end);

} // namespace

// --- the tracker

SetEndTracker::SetEndTracker(const EngineDoc& at_entry)
    : _seen_set_no(at_entry.last_set_result.set_no) {}

// Opening is tested before closing, on the same document. If a document brings a new result while
// play has already resumed without set-end hands, the pop-up opens and closes within this one
// call, and the set still counts as seen.
void SetEndTracker::on_state(const EngineDoc& e) {
    const SetResultDoc& r = e.last_set_result;
    // A result record with no number is read as set 0, which is never newer than the seen one.
    if (!e.empty && e.phase != PHASE_GAME_END && r.set_no > _seen_set_no) {
        // Raised together with opening, so later documents that repeat the same result don't open
        // the pop-up again. The result is copied into the tracker, which lets the pop-up keep its
        // figures when the next document arrives.
        _seen_set_no = r.set_no;
        _data = r;
        _popup = true;
    }
    // The phase alone is not enough: while set-end hands are still present in a playing state, the
    // pop-up stays open.
    if (_popup && e.phase == PHASE_PLAYING && !e.set_end_hands) close();
    // At game end the game-end screen shows every set; a pop-up left open would only wait
    // for a press under it.
    if (_popup && e.phase == PHASE_GAME_END) close();
}

// A press during the set-end phase leaves the pop-up open; in any other phase it closes it without
// waiting for the hands to go.
void SetEndTracker::press(const EngineDoc& e) {
    if (_popup && e.phase != PHASE_SET_END) close();
}

// The seen number is left as it is, since resetting it would let the result just closed open again
// with the next document.
void SetEndTracker::close() {
    _popup = false;
    _data = {};
}

// --- the set-end pop-up

QString named_seat(const GameSnapshot& doc, int seat) {
    // A reader without a seat has a negative seat number, and so does a result without a winner.
    // Without the first test, those two could match and the missing seat would be named as the
    // reader's own.
    return seat >= 0 && seat == doc.my_seat ? u8(captions::SEAT_ME) : doc.seat_name(seat);
}

QString set_end_reason(const GameSnapshot& doc, const SetResultDoc& r) {
    // Tested before the winner, so an empty deck is given as the reason even when the result names
    // a winning seat.
    if (r.reason == QLatin1String("deckEmpty")) return u8(texts::REASON_DECK_EMPTY);
    if (r.winner_seat < 0) return u8(texts::REASON_OTHER);
    const QString who = named_seat(doc, r.winner_seat);
    if (r.reason == QLatin1String("handEmpty")) return u8(texts::REASON_HAND_EMPTY).arg(who);
    return u8(texts::REASON_FINISHED).arg(who);
}

ShuffleLine shuffle_line(const GameSnapshot& doc, int set_no) {
    using Kind = ShuffleLine::Kind;
    using fair::DealFault;
    if (doc.my_seat < 0) return {};
    const auto found = doc.shuffle_checks.find(set_no);
    // A set with no recorded check counts as unchecked, with the reason that nothing was revealed;
    // it must not fall through to the verified text.
    if (found == doc.shuffle_checks.end())
        return {Kind::Unchecked, u8(texts::SHUFFLE_UNCHECKED).arg(u8(texts::SHUFFLE_NOT_REVEALED))};
    auto unchecked = [](const char* why) {
        return ShuffleLine{Kind::Unchecked, u8(texts::SHUFFLE_UNCHECKED).arg(u8(why))};
    };
    auto failed = [](const char* why) {
        return ShuffleLine{Kind::Failed, u8(texts::SHUFFLE_FAILED).arg(u8(why))};
    };
    // The faults fall into two groups: those where something needed for the check was absent or
    // unknown give an unchecked line, and those where a comparison went wrong give a failed one. A
    // new fault needs a case here, or it ends in the empty line below the switch.
    switch (found->second) {
    case DealFault::None:
        return {Kind::Verified, u8(texts::SHUFFLE_OK)};
    case DealFault::UnknownVersion:
        return unchecked(texts::SHUFFLE_UNKNOWN_VERSION);
    case DealFault::NoCommitmentSeen:
        return unchecked(texts::SHUFFLE_NO_COMMITMENT);
    case DealFault::NoContributionSent:
        return unchecked(texts::SHUFFLE_NO_CONTRIBUTION);
    case DealFault::CommitmentChanged:
        return failed(texts::SHUFFLE_COMMITMENT_CHANGED);
    case DealFault::SeedNotCommitted:
        return failed(texts::SHUFFLE_SEED_NOT_COMMITTED);
    case DealFault::ContributionNotUsed:
        return failed(texts::SHUFFLE_CONTRIBUTION_NOT_USED);
    case DealFault::HandDiffers:
        return failed(texts::SHUFFLE_HAND_DIFFERS);
    case DealFault::IndicatorDiffers:
        return failed(texts::SHUFFLE_INDICATOR_DIFFERS);
    case DealFault::DiscardDiffers:
        return failed(texts::SHUFFLE_DISCARD_DIFFERS);
    case DealFault::DrawDiffers:
        return failed(texts::SHUFFLE_DRAW_DIFFERS);
    }
    return {};
}

ShuffleLine game_shuffle_line(const GameSnapshot& doc) {
    using Kind = ShuffleLine::Kind;
    if (doc.my_seat < 0 || doc.engine.set_results.empty()) return {};
    // Holds the first unchecked set while the loop goes on, because a failure in a later set
    // outranks it. With set 1 unchecked and set 3 failed, the line returned is that of set 3.
    std::optional<ShuffleLine> unchecked;
    for (const SetResultDoc& r : doc.engine.set_results) {
        ShuffleLine line = shuffle_line(doc, r.set_no);
        // The set number fills the lowest-numbered place marker and the line's own text the next
        // one. The text goes in last, so nothing inside it is taken for a marker.
        line.text = u8(texts::SHUFFLE_IN_SET).arg(r.set_no).arg(line.text);
        if (line.kind == Kind::Failed) return line;
        if (line.kind == Kind::Unchecked && !unchecked) unchecked = line;
    }
    return unchecked.value_or(ShuffleLine{Kind::Verified, u8(texts::SHUFFLE_OK)});
}

// The clock is cut to whole seconds before the subtraction, the deadline is not, and the cast
// drops the rest. With a deadline of 10500 ms, a clock of 8999 ms gives 10.5 - 8 = 2.5, so 2, and
// 9000 ms gives 1. A deadline that has passed gives 0, which differs from the -1 for no deadline.
int next_set_seconds(const EngineDoc& e, qint64 unix_ms) {
    if (e.set_end_deadline <= 0) return -1;
    // Held within an int: a deadline from far in the future must not overflow the cast.
    return int(std::clamp(e.set_end_deadline / 1000.0 - double(unix_ms / 1000), 0.0, 1e9));
}

QString signed_score(int score) {
    return (score >= 0 ? QStringLiteral("+") : QString()) + QString::number(score);
}

QString breakdown_line(const QJsonObject& b) {
    QStringList parts;
    // Adds a part only when the key holds a JSON number; an absent key or another type is skipped,
    // while a 0 is still shown. Fractions are rounded to the nearest whole number, halves away
    // from zero.
    const auto number = [&](const char* key, const char* format) {
        const QJsonValue v = b.value(QLatin1String(key));
        if (v.isDouble()) parts << u8(format).arg(qint64(std::llround(v.toDouble())));
    };
    const QJsonValue durum = b.value(QLatin1String("durum"));
    // An empty status is left out, as it would put a separator at the start of the joined line.
    if (durum.isString() && !durum.toString().isEmpty()) parts << durum.toString();
    number("taban", texts::PART_TABAN);
    number("eldeki", texts::PART_ELDEKI);
    number("carpan", texts::PART_CARPAN);
    number("islerCeza", texts::PART_ISLER);
    number("bonus", texts::PART_BONUS);
    number("cekilmeCeza", texts::PART_CEKILME);
    return parts.join(u8(texts::PARTS_JOIN));
}

int cumulative_of(const SetResultDoc& r, int seat) {
    return seat >= 0 && size_t(seat) < r.cumulative.size() ? r.cumulative[size_t(seat)] : 0;
}

// --- the score table

int score_table_columns(const EngineDoc& e) {
    return std::max<int>({1, int(e.scores.size()), int(e.players.size())});
}

// --- the game end

std::vector<int> end_seats(const GameSnapshot& doc) {
    std::vector<int> seats;
    for (const GamePlayerRecord& p : doc.players)
        seats.push_back(p.seat);
    std::sort(seats.begin(), seats.end());
    // The scores stand in only when there are no player records at all. These seats are added in
    // ascending order, so they need no sort.
    if (doc.players.empty())
        for (int i = 0; i < int(doc.engine.scores.size()); ++i)
            seats.push_back(i);
    return seats;
}

bool ended_early(const EngineDoc& e) {
    // Only the last result decides. The empty test must come first, because back() on an empty
    // vector is undefined.
    return !e.set_results.empty() && e.set_results.back().reason == QLatin1String(CUT_SHORT_REASON);
}

bool gave_up(const GameSnapshot& doc, int seat) {
    for (const GamePlayerRecord& p : doc.players)
        if (p.seat == seat) return p.surrendered;
    return false;
}

QString end_seat_name(const GameSnapshot& doc, int seat) {
    for (const GamePlayerRecord& p : doc.players)
        if (p.seat == seat) {
            // An empty name would leave a column without a heading; it reads as no name.
            if (!p.name.isEmpty()) return p.name;
            break;
        }
    return u8(texts::SEAT_SHORT).arg(seat);
}

// Without a winner the suffix marker is filled with an empty string, so no raw marker is left in
// the label.
QString end_set_label(const SetResultDoc& r) {
    return u8(texts::END_SET_ROW)
        .arg(r.set_no)
        .arg(r.winner_seat >= 0 ? u8(texts::END_SET_WON) : QString());
}

int set_score_of(const SetResultDoc& r, int seat) {
    for (const ScoreRow& row : r.scores)
        if (row.seat == seat) return row.score;
    return 0;
}

int total_of(const EngineDoc& e, int seat) {
    return seat >= 0 && size_t(seat) < e.scores.size() ? e.scores[size_t(seat)] : 0;
}

// --- the course

std::vector<CourseLine> course_lines(const std::vector<SetResultDoc>& results,
                                     const std::vector<int>& seats) {
    std::vector<CourseLine> lines;
    for (int seat : seats) {
        // The leading 0 is the total before the first set. It also makes back() valid for the
        // first result, and leaves each line with one entry more than there are results.
        CourseLine line{seat, {0}};
        for (const SetResultDoc& r : results) {
            // A cumulative entry replaces the running sum, and the set's score is added only where
            // that entry is absent. If set 1 gives a cumulative 10 and set 2 has no entry but a
            // score of -5, the totals are 0, 10, 5.
            const bool listed = seat >= 0 && size_t(seat) < r.cumulative.size();
            line.totals.push_back(listed ? r.cumulative[size_t(seat)]
                                         : line.totals.back() + set_score_of(r, seat));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace vorta::game
