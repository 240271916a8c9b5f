#pragma once
// The game document and its engine state as the game screen reads them: every field with
// its default when it is missing or of the wrong type, read once per change into plain
// records so that the screen's rules and painting never look into JSON. Cards stay card ids.

#include "rules/fair/deal_check.h"
#include "rules/online/lay_off.h"

#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace vorta::game {

using online_rules::CardId;
using online_rules::CardList;
using online_rules::TableMeld;

// The barrier the opening check and the hand's total line fall back to when a game document
// lacks one. It is not the table's default (rules_core::DEFAULT_BARRIER): the server always
// sends the barrier, and a document without it is read as the lowest barrier a table may
// choose, so that the screen never refuses an opening the server might accept.
inline constexpr int DOCUMENT_FALLBACK_BARRIER = 51;

struct GamePlayerRecord {
    int seat = -1;
    QString name;
    bool is_ai = false;
    QString ai_name;
    bool surrendered = false; // the person gave the seat up to a bot
    bool away = false;        // the person's connection is gone
    double hold_until = 0;    // while away: when the seat's hold ends (Unix ms); 0 when over
    bool stand_in = false;    // a bot plays the seat for the absent person
    bool user_is_object = false;
    QString username; // of a user object; empty when it has none
    bool has_username = false;
};

struct PlayerDoc {
    int seat = -1;
    CardList hand;
    int hand_count = 0; // `handCount`, else the length of `hand`
    bool opened = false;
    bool went_double = false;
    bool played_turn = false;
    int double_pers = 0;
};

struct ScoreRow {
    int seat = -1;
    int score = 0;
    QJsonObject breakdown; // empty when missing
};

struct SetResultDoc {
    int set_no = 0;
    std::vector<ScoreRow> scores;
    std::vector<int> cumulative;
    int winner_seat = -1;
    QString reason;
};

struct SetEndHand {
    int seat = -1;
    CardList hand;
};

struct EngineDoc {
    bool empty = true; // no engine state at all: the screen shows it as loading
    QString phase;
    int current_set = 0;
    int set_count = 0;
    std::optional<int> rules_baraj;
    std::vector<PlayerDoc> players;
    int current_turn_seat = -1;
    bool turn_drawn = false;
    double turn_deadline = 0;
    int deck_count = 0;
    CardList discard;
    bool discard_locked = false;
    bool last_discard_by_double = false;
    CardId ak_card; // empty: none
    std::vector<TableMeld> melds;
    std::optional<int> open_barrier;
    int double_level = 0;
    int isleme_this_turn = 0;
    CardId gosterge;
    std::optional<int> gosterge_seat;
    bool gosterge_taken = false;
    bool gosterge_done = false;
    std::vector<int> scores;
    SetResultDoc last_set_result;
    std::optional<std::vector<SetEndHand>> set_end_hands;
    double set_end_deadline = 0;
    std::vector<SetResultDoc> set_results;
    int match_winner_seat = -1;

    bool has_ak() const { return !ak_card.empty(); }
    // The header's "Düz baraj" falls back to the table rules' barrier, then to 51.
    int header_barrier() const {
        return open_barrier.value_or(rules_baraj.value_or(DOCUMENT_FALLBACK_BARRIER));
    }
    // The opening check and the hand total line fall back to 51 directly.
    int check_barrier() const { return open_barrier.value_or(DOCUMENT_FALLBACK_BARRIER); }
    // The first player state record of this seat, or null.
    const PlayerDoc* player(int seat) const;
};

EngineDoc read_engine(const QJsonObject& engine);

// The game as the screen sees it from one seat.
struct GameSnapshot {
    QString id;
    QString status;
    QString table;
    std::vector<GamePlayerRecord> players;
    EngineDoc engine;
    int my_seat = -1;
    CardList my_hand; // the own seat's hand, in the server's order
    // The own checks of the sets' shuffles revealed so far, by set number (GameState's).
    std::map<int, fair::DealFault> shuffle_checks;

    // The own player record; an empty one (every flag false) when there is none.
    const PlayerDoc& me() const;
    QString seat_name(int seat) const;
    // What the others see at the seat of a person who is away: the lost connection with the
    // seconds left of its hold, or the bot that plays it; empty while nothing is to be said.
    QString seat_mark(int seat, qint64 unix_ms) const;
    bool seat_marked(int seat) const { return !seat_mark(seat, 0).isEmpty(); }
    // A turn that a bot plays for this person, back from being away, is not theirs: the bot
    // ends it.
    bool my_turn() const {
        return my_seat >= 0 && engine.current_turn_seat == my_seat && !bot_plays_my_seat();
    }
    bool bot_plays_my_seat() const;
};

// `my_seat` is the signed-in user's seat (GameState::my_seat()); -1 for none.
GameSnapshot read_game(const QJsonObject& game, int my_seat);

} // namespace vorta::game
